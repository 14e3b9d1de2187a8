#pragma once

// The notices a run shows, in order, as a test's notice seam records them: the
// pause stands in the log at the moment it is taken, and takes no time.

#include "game/Notices.h"

#include <string>
#include <vector>

// Stands in the notice log for the 5 s pause.
inline const char* const kPause = "<5 s pause>";

inline std::vector<std::string>& NoticeLog() {
    static std::vector<std::string> log;
    return log;
}

inline void RecordNotice(const std::string& notice) {
    NoticeLog().push_back(notice);
}

inline void RecordPause(const KeepWaiting&) {
    NoticeLog().push_back(kPause);
}

inline NoticeSeam RecordingNotices() {
    return NoticeSeam{RecordNotice, RecordPause};
}
