// What the music-mode tests add to the mode controllers' world (ModeWorld.h): a track of their own and a
// stream worker that keeps to the fake clock.
//
// The track. sox writes a tone of the given length as 16384 Hz mono Ogg Vorbis into a folder of the test under
// the streamed file name of the track that music_track 3 plays (snd_music_level_mode_boss.ogg), and the
// game folder, where streamed tracks are read, becomes that folder (a data file named there) once the game
// has loaded, so that the track is not read from the build's folder, where other tests put the game's own.
//
// The worker. A streamed track is decoded and queued by the audio layer's Ogg workers, threads that run a
// period every 16 ms of real time while the game's frames run on the fake clock. Left alone, a worker would
// start the track and refill its buffers at whatever frame it happens to reach, and a track could run dry
// between refills. Here every worker's mutex is held by the main thread while frames run (the mutex is
// recursive: the game's own calls still take it), so a worker starts no period during a frame; between
// frames, Sync lets each worker run two whole periods and takes the mutexes back once none is in the middle
// of one. The track then starts at the end of the frame that asked for it and is refilled at the frames the
// test syncs at, which are the same in every boot.
// The back end's source reports its offset within the buffer it plays, so the play position is right only
// once the worker has taken the buffers played out of the queue. A 16384 Hz mono buffer (32768 frames)
// lasts 2 s: syncing every 30 frames, in the frame before each of the controller's half-second end checks
// (frames 60, 90, ... after the room's first), never lets the track run dry, and no buffer ends between a
// sync and its check.
//
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Sound/Audio_Ogg.h"
#include "ModeWorld.h"
#include "support/RunProgram.h"

NEBULA_VARIABLE(music_track);

namespace musictest {

constexpr double kTrack = 3;  // music_track 3 plays snd_music_level_mode_boss
constexpr const char* kTrackFile = "snd_music_level_mode_boss.ogg";
constexpr int32_t kSyncEvery = 30;

// A tone of seconds as 16384 Hz mono Ogg at path; sox's exit code and output on failure.
inline ::testing::AssertionResult WriteTrack(const std::string& path, double seconds) {
    const RunResult r =
        RunProgram("sox", "-n -r 16384 -c 1 -C 3 '" + path + "' synth " + std::to_string(seconds) + " sine 440 vol 0.2");
    if (r.code != 0) return ::testing::AssertionFailure() << "sox: " << r.code << " " << r.out;
    return ::testing::AssertionSuccess();
}

class Workers {
  public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { Let(); }

    // The workers may run from now on only in Sync.
    void Hold() {
        if (held_.empty()) Take();
    }
    // Two whole periods of every worker, then held again once all are outside a period.
    ::testing::AssertionResult Sync() {
        Let();
        for (COggBlock* b : Blocks()) {
            const uint64_t target = b->Periods() + 2;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (b->Periods() < target) {
                if (std::chrono::steady_clock::now() > end) return ::testing::AssertionFailure() << "a worker stopped";
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        Take();
        return ::testing::AssertionSuccess();
    }
    // Every worker free again (before the game stops).
    void Let() {
        for (COggBlock* b : held_) b->Mutex()->Unlock();
        held_.clear();
    }

  private:
    static std::vector<COggBlock*> Blocks() {
        std::vector<COggBlock*> out;
        for (int32_t j = 0; j < Audio_Ogg().BlockCount(); ++j) {
            COggBlock* b = Audio_Ogg().Block(j);
            if (b != nullptr && b->Created()) out.push_back(b);
        }
        return out;
    }
    // Every mutex taken; a worker that was already past its lock finishes its period (counted) before the
    // count stands still for longer than a period.
    void Take() {
        held_ = Blocks();
        for (COggBlock* b : held_) b->Mutex()->Lock();
        for (;;) {
            uint64_t before = 0, after = 0;
            for (COggBlock* b : held_) before += b->Periods();
            std::this_thread::sleep_for(std::chrono::milliseconds(24));
            for (COggBlock* b : held_) after += b->Periods();
            if (after == before) return;
        }
    }
    std::vector<COggBlock*> held_;
};

// The mode's world with the track: booted with a folder of its own holding the track as the game folder,
// music_track 3, and the workers held from the start.
class World : public modetest::World {
  public:
    World() {
        char dir[] = "/tmp/nebula_music_XXXXXX";
        if (mkdtemp(dir) != nullptr) folder_ = dir;
    }
    ~World() {
        workers_.Let();
        Runner_SetDataFileName(nullptr);
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Boots with a track of seconds in the game folder.
    ::testing::AssertionResult StartMusic(double seconds = 12, nebulatest::Store store = nebulatest::Store::kAbsent,
                                          const std::vector<std::string>& line = {"quillrun"}) {
        if (folder_.empty()) return ::testing::AssertionFailure() << "no folder";
        ::testing::AssertionResult track = WriteTrack(folder_ + "/" + kTrackFile, seconds);
        if (!track) return track;
        ::testing::AssertionResult started = Start(store, false, line);
        if (!started) return started;
        // The loader names the program as the data file; from here on the game folder is the track's.
        Runner_SetDataFileName((folder_ + "/quillrun.unx").c_str());
        nebula::SetGlobal(var::music_track, kTrack);
        workers_.Hold();
        return ::testing::AssertionSuccess();
    }
    // room_goto(rm_music_mode) and its first frame, then the track started by the worker.
    ::testing::AssertionResult EnterMusic() {
        since_ = 0;
        ::testing::AssertionResult in = Enter(nebula::rm_music_mode);
        if (!in) return in;
        return workers_.Sync();
    }
    // n frames, the workers synced after frames 29, 59, 89, ... since EnterMusic.
    int32_t Frames(int32_t n) {
        int32_t run = 0;
        for (int32_t k = 0; k < n; ++k) {
            if (modetest::World::Frames(1) != 1) break;
            ++run;
            if (++since_ % kSyncEvery == kSyncEvery - 1) {
                EXPECT_TRUE(workers_.Sync());
            }
        }
        return run;
    }
    // A key pressed and let go as the mode's world does it (three frames, the workers held).
    void Press(int32_t key) {
        Apply({{key}, 0, 0, 0});
        Release();
        since_ += 3;
    }
    const std::string& folder() const { return folder_; }
    Workers& workers() { return workers_; }

  private:
    std::string folder_;
    Workers workers_;
    int64_t since_ = 0;
};

}  // namespace musictest
