"""End-to-end bench for Kestrova: real programs, each on its own Xvfb display,
driven with xdotool, watched through window captures and real TCP on loopback.

The programs are Linux's from the build directory or, with KESTROVA_PROGRAMS
(or KESTROVA_SERVER_PROGRAMS / KESTROVA_CLIENT_PROGRAMS for one side) set to
"windows", the Windows build's from KESTROVA_WINDOWS_DIR, started through wine,
each on a Windows desktop (wine prefix) of its own.

Everything a test starts goes through a Bench, which stops it again when the
test ends, passes or fails. Children also die with this process (parent-death
signal), so a test runner that kills us leaves no Xvfb or game behind.

Tests import the package whole (import kestrova_e2e as k); its parts, from
the game's constants up to the ready-made set-ups:
  constants  sizes, colours, names, texts, start positions, notice timing
  waiting    wait_until and its Timeout
  builds     where the programs come from: Linux's build or Windows' under wine
  processes  spawn, and stopping everything when we end
  display    an Xvfb display with its keys, windows and captures, and
             openbox on it when a test needs a player's desktop
  desktop_probe  our own X client there: pings windows, covers them
  pictures   a window's pixels and how they differ from the drawn field
  framebuffer  a display's screen read from Xvfb's memory, every frame
  ports      free ports and the kernel's TCP tables
  namespaces  network namespaces of a test's own (root only)
  programs   run directories and the programs started in them
  peers      scripted client and server, the recording relay, line logs
  bench      the Bench that owns what a test starts
  screens    predicates on pictures: scores, paddles, notices
  setups     sides, pairs, scripted set-ups and the test case
"""

from .constants import *  # noqa: F401,F403
from .waiting import *  # noqa: F401,F403
from .builds import *  # noqa: F401,F403
from .processes import *  # noqa: F401,F403
from .desktop_probe import *  # noqa: F401,F403
from .display import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .framebuffer import *  # noqa: F401,F403
from .ports import *  # noqa: F401,F403
from .namespaces import *  # noqa: F401,F403
from .programs import *  # noqa: F401,F403
from .peers import *  # noqa: F401,F403
from .bench import *  # noqa: F401,F403
from .screens import *  # noqa: F401,F403
from .setups import *  # noqa: F401,F403
