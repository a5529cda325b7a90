// Linked into the helper variant of the simulated library only: its one import
// of the helper DLL, called when the library loads, so that the library cannot
// load unless the loader finds a DLL of that name. Loader thread, once.
extern "C" __declspec(dllimport) int SimHelperAnswer(void);

namespace {

// The call is what matters: it binds the import; the answer is not needed.
[[maybe_unused]] const int g_helperAnswer = SimHelperAnswer();

}  // namespace
