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


class SameDiagnostics(k.KestrovaTestCase):
    def run_both(self, binary, title, port, **run_options):
        """Each build's standard output as lines, once it has ended with status 0."""
        outputs = {}
        for kind in k.PROGRAM_KINDS:
            programs = k.Programs(kind)
            display = self.bench.display()
            run_dir = self.bench.run_dir(port, assets_dir=programs.directory, **run_options)
            program = self.bench.start(binary, run_dir, display, programs)
            display.find_window(title)
            self.assertEqual(0, program.wait(EXIT_LIMIT), "%s build of %s" % (kind, binary))
            outputs[kind] = lines(program.stdout())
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


if __name__ == "__main__":
    unittest.main()
