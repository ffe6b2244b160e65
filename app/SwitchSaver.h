#pragma once
// The files of an automatic profile switch, written off the window's thread: a switch happens
// while the user plays, and a slow or failing disk must neither stop the window nor put a box
// over the game. Saves are written one after another in the order they were taken; a failure is
// posted to the window (msg::SwitchSaveFailed) and told in the tray icon's tooltip. Every other
// write of the profile files waits for the saves taken before it (Wait), so two writers never
// meet over one file.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "config/ProfileStore.h"
#include "platform/File.h"
#include "platform/Poster.h"

namespace n640 {

class CSwitchSaver {
public:
    CSwitchSaver(IFiles& files, IPoster& poster, WindowRef target);
    ~CSwitchSaver();
    CSwitchSaver(const CSwitchSaver&) = delete;
    CSwitchSaver& operator=(const CSwitchSaver&) = delete;

    // Returns at once; the save is written on the saver's thread (started with the first save).
    // False once stopped: nothing is written then.
    bool Save(ProfileSave save);
    // Until every save taken so far has been written.
    void Wait();
    // The failure the last msg::SwitchSaveFailed told of (taken once).
    std::optional<ProfileSaveFailure> TakeFailure();
    // Writes what was taken, then ends the thread.
    void Stop();

private:
    void ThreadMain();

    IFiles& files_;
    IPoster& poster_;
    WindowRef target_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ProfileSave> queue_;
    bool writing_ = false;
    bool stopping_ = false;
    std::optional<ProfileSaveFailure> failure_;
    std::thread thread_;
};

} // namespace n640
