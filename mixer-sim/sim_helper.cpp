// The helper DLL that the simulator's helper variant ships beside its
// OndaluxRemote.dll and imports, as a vendor's library may import a DLL of its
// own from its folder. Any thread.
extern "C" __declspec(dllexport) int SimHelperAnswer(void) {
    return 42;
}
