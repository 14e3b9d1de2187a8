"""Network namespaces of a test's own (root only): `ip` run plainly, a
namespace with its loopback up that goes however the test ends, its own
firewall rules and name servers, and the wrapper that starts a program inside
it. A namespace starts with loopback alone: nothing sent in it leaves it
unless the test itself joins it to another."""

import os
import shutil
import subprocess

__all__ = ["IpFailed", "ip", "namespaces_unavailable", "skip_without_namespaces", "make_namespace", "netns_exec",
           "add_nft_rules", "set_resolv_conf"]


class IpFailed(subprocess.CalledProcessError):
    """An `ip` command that failed, saying what `ip` said."""

    def __str__(self):
        said = (self.stderr or b"").decode(errors="replace").strip()
        return "%s: %s" % (" ".join(self.cmd), said or "status %d" % self.returncode)


def ip(*args, timeout=20):
    """Runs `ip` with these arguments and returns its standard output as text;
    raises IpFailed when it fails."""
    result = subprocess.run(["ip"] + list(args), capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise IpFailed(result.returncode, result.args, result.stdout, result.stderr)
    return result.stdout.decode(errors="replace")


def namespaces_unavailable(nft=False):
    """Why this machine gives the tests no network namespaces (with nft: none
    with a firewall of their own); None when it does."""
    if os.geteuid() != 0:
        return "network namespaces need root"
    if nft and not shutil.which("nft"):
        return "nft is not installed (bash tools/install-deps.sh test)"
    return None


def skip_without_namespaces(case, nft=False):
    """Skips the test case, saying why, where namespaces_unavailable says so."""
    reason = namespaces_unavailable(nft)
    if reason:
        case.skipTest(reason)


def make_namespace(name, on_close):
    """Makes the network namespace with its loopback up. Its removal goes to
    on_close(function, *args) (a test's addCleanup, an ExitStack's callback)
    as soon as it exists, so that it goes even when what follows fails."""
    ip("netns", "add", name)
    on_close(ip, "netns", "del", name)
    ip("-n", name, "link", "set", "lo", "up")
    return name


def netns_exec(name):
    """What goes before a program's path to start it in the namespace;
    `ip netns exec` execs the program, which keeps its process id."""
    return ["ip", "netns", "exec", name]


def add_nft_rules(name, rules):
    """Adds nftables rules, each an `nft` command line, inside the namespace."""
    for rule in rules:
        ip("netns", "exec", name, "nft", rule)


def set_resolv_conf(name, text, on_close):
    """The namespace's own name servers: `ip netns exec` puts
    /etc/netns/NAME/resolv.conf in place of the machine's. Its removal goes to
    on_close, as make_namespace's does."""
    folder = os.path.join("/etc/netns", name)
    os.makedirs(folder)
    on_close(shutil.rmtree, folder, True)
    with open(os.path.join(folder, "resolv.conf"), "w") as f:
        f.write(text)
