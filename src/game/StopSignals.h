#pragma once

// SIGINT and SIGTERM end a run as closing its window does (the loop sees a
// closed window and ends), so that what the run holds, such as a port opened
// on the router, is let go. A second signal stops the program at once.
void CatchStopSignals();
bool StopSignalled();
