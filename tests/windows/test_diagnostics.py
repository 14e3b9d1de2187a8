"""The Windows and Linux programs print the same diagnostic lines and end with
status 0 in the same situations: each build started in a run directory set up
alike, left to end on its own."""

import unittest

import kestrova_e2e as k

# The notice stays 5 s; wine adds a second or two to a program's exit.
EXIT_LIMIT = 30


def lines(text):
    # Each platform ends lines its own way on standard output (CRLF on Windows).
    return [line.rstrip("\r") for line in text.split("\n")]


# What OpenAL Soft or SFML's audio module say on standard error when the
# sound library fails to start or the hit sound fails to load.
AUDIO_WORDS = ("AL lib", "OpenAL", "audio", "sound")
# All they may say here: wine on a machine without a sound card has no device
# to open, whichever OpenAL it runs.
NO_SOUND_CARD = "Failed to open the audio device"


class SameDiagnostics(k.KestrovaTestCase):
    def run_both(self, binary, title, port, **run_options):
        """Each build's standard output as lines, once it has ended with status 0."""
        outputs = {}
        self.errors = {}
        for kind in k.PROGRAM_KINDS:
            programs = k.Programs(kind)
            display = self.bench.display()
            run_dir = self.bench.run_dir(port, assets_dir=programs.directory, **run_options)
            program = self.bench.start(binary, run_dir, display, programs)
            display.find_window(title)
            self.assertEqual(0, program.wait(EXIT_LIMIT), "%s build of %s" % (kind, binary))
            outputs[kind] = lines(program.stdout())
            with open(program.stderr_path, errors="replace") as f:
                self.errors[kind] = lines(f.read())
        return outputs

    def check_same(self, outputs, *expected):
        linux, windows = outputs[k.LINUX], outputs[k.WINDOWS]
        for line in expected:
            self.assertIn(line, linux)
        self.assertEqual(linux, windows)

    def test_client_without_server_address_or_assets(self):
        # Nothing listens on the port: the client gives up after its notice.
        outputs = self.run_both(k.CLIENT_BINARY, k.CLIENT_TITLE, k.free_port(), address=None, omit=k.ASSETS)
        self.check_same(outputs, k.SOUND_LINE, k.FONT_LINE, k.ADDRESS_FILE_LINE)

    def test_server_on_a_taken_port_with_unreadable_assets(self):
        port = k.free_port()
        self.bench.listener(port)
        outputs = self.run_both(k.SERVER_BINARY, k.SERVER_TITLE, port, corrupt=k.ASSETS)
        self.check_same(outputs, k.SOUND_LINE, k.FONT_LINE)

    def test_server_on_a_taken_port_with_its_assets(self):
        # The hit sound loads through openal32.dll, which starts without a
        # complaint of its own; only the missing sound card is reported.
        port = k.free_port()
        self.bench.listener(port)
        outputs = self.run_both(k.SERVER_BINARY, k.SERVER_TITLE, port)
        self.check_same(outputs)
        self.assertNotIn(k.SOUND_LINE, outputs[k.WINDOWS])
        audio = [line for line in self.errors[k.WINDOWS]
                 if any(word in line for word in AUDIO_WORDS) and line != NO_SOUND_CARD]
        self.assertEqual([], audio, "the Windows server's standard error")


if __name__ == "__main__":
    unittest.main()
