// The call log and the WAV file of the simulated mixer. The log is written from
// every thread under its lock; the WAV file from the simulator audio thread.
#include "sim_output.h"

#include <cstdarg>
#include <cstring>

namespace {

// Two separate outputs share this code: a text log with one time-stamped line a call, and a float
// WAV file that grows while its header is rewritten in place. OpenCallLog has to run before the
// other log functions, because it creates the lock they enter. OpenWavFile starts with a header
// for zero frames, AppendWavFrames adds data and counts it, and FinishWavFile or CloseWavFile
// brings the header up to that count. Between those calls the header therefore tells of fewer
// frames than the file holds. A file that could not be opened stays null and turns later calls
// into no-ops.
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT_TAG = 3;
// RIFF header, an 18-byte format chunk and the fact chunk that a file of
// float samples carries, then the data chunk's header.
constexpr int32_t WAV_HEADER_BYTES = 58;
constexpr int32_t WAV_FRAMES_PER_WRITE = 64;

// Stores the low byte first, as RIFF needs, whatever the machine's own order: 0x12345678 becomes
// 78 56 34 12.
void PutU32(unsigned char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

void PutU16(unsigned char* at, uint16_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// Derives every size from framesWritten, so it can run again at any time. For 100 stereo frames at
// 48000 Hz a frame is 8 bytes, the data 800, the RIFF size 50 + 800 = 850 and the byte rate
// 384000.
void WriteWavHeader(SimWavFile* wav) {
    const uint32_t frameBytes = 4u * static_cast<uint32_t>(wav->channelCount);
    const uint32_t frames = static_cast<uint32_t>(wav->framesWritten);
    const uint32_t dataBytes = frames * frameBytes;
    unsigned char header[WAV_HEADER_BYTES] = {};
    std::memcpy(header, "RIFF", 4);
    PutU32(header + 4, static_cast<uint32_t>(WAV_HEADER_BYTES - 8) + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 18);
    PutU16(header + 20, WAVE_FORMAT_IEEE_FLOAT_TAG);
    PutU16(header + 22, static_cast<uint16_t>(wav->channelCount));
    PutU32(header + 24, static_cast<uint32_t>(wav->sampleRate));
    PutU32(header + 28, static_cast<uint32_t>(wav->sampleRate) * frameBytes);
    PutU16(header + 32, static_cast<uint16_t>(frameBytes));
    PutU16(header + 34, 32);
    PutU16(header + 36, 0);  // no extension
    std::memcpy(header + 38, "fact", 4);
    PutU32(header + 42, 4);
    PutU32(header + 46, frames);
    std::memcpy(header + 50, "data", 4);
    PutU32(header + 54, dataBytes);
    std::fseek(wav->file, 0, SEEK_SET);
    std::fwrite(header, 1, sizeof header, wav->file);
    // Without this the next append would start at byte 58 and overwrite the first frames.
    std::fseek(wav->file, 0, SEEK_END);
}

}  // namespace

void OpenCallLog(SimCallLog* log, const char* path) {
    InitializeCriticalSection(&log->lock);
    QueryPerformanceFrequency(&log->frequency);
    QueryPerformanceCounter(&log->start);
    log->file = std::fopen(path, "wb");
}

void LogCall(SimCallLog* log, const char* format, ...) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const double milliseconds =
        1000.0 * static_cast<double>(now.QuadPart - log->start.QuadPart) / static_cast<double>(log->frequency.QuadPart);
    // The time was taken before this wait, so it marks the call itself; lines of two threads can
    // stand slightly out of time order.
    EnterCriticalSection(&log->lock);
    if (log->file != nullptr) {
        std::fprintf(log->file, "%10.3f ", milliseconds);
        va_list arguments;
        va_start(arguments, format);
        std::vfprintf(log->file, format, arguments);
        va_end(arguments);
        std::fputc('\n', log->file);
        std::fflush(log->file);
    }
    LeaveCriticalSection(&log->lock);
}

void CloseCallLog(SimCallLog* log) {
    EnterCriticalSection(&log->lock);
    if (log->file != nullptr) {
        std::fclose(log->file);
        log->file = nullptr;
    }
    LeaveCriticalSection(&log->lock);
}

void OpenWavFile(SimWavFile* wav, const char* path, int32_t channelCount, int32_t sampleRate) {
    wav->file = std::fopen(path, "wb");
    wav->channelCount = channelCount;
    wav->sampleRate = sampleRate;
    wav->framesWritten = 0;
    if (wav->file != nullptr) {
        WriteWavHeader(wav);
    }
}

// Interleaves the planar channels in chunks of at most 64 frames, so 150 frames go out as 64, 64
// and 22. The array on the stack limits channelCount to 128.
void AppendWavFrames(SimWavFile* wav, const float* const* channels, int32_t sampleCount) {
    if (wav->file == nullptr) {
        return;
    }
    float frames[WAV_FRAMES_PER_WRITE * 128];
    for (int32_t done = 0; done < sampleCount; done += WAV_FRAMES_PER_WRITE) {
        const int32_t count = sampleCount - done < WAV_FRAMES_PER_WRITE ? sampleCount - done : WAV_FRAMES_PER_WRITE;
        for (int32_t k = 0; k < count; ++k) {
            for (int32_t c = 0; c < wav->channelCount; ++c) {
                frames[k * wav->channelCount + c] = channels[c] != nullptr ? channels[c][done + k] : 0.0f;
            }
        }
        std::fwrite(frames, sizeof(float), static_cast<size_t>(count * wav->channelCount), wav->file);
    }
    wav->framesWritten += sampleCount;
}

void FinishWavFile(SimWavFile* wav) {
    if (wav->file != nullptr) {
        WriteWavHeader(wav);
        std::fflush(wav->file);
    }
}

void CloseWavFile(SimWavFile* wav) {
    if (wav->file != nullptr) {
        WriteWavHeader(wav);
        std::fclose(wav->file);
        wav->file = nullptr;
    }
}
