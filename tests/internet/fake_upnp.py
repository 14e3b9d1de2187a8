"""A misbehaving UPnP IGD router for the internet lab, run in the lab's
router namespace in place of miniupnpd's UPnP side: it answers SSDP
discovery on the LAN bridge and the SOAP calls over HTTP, as a real router's
firmware would, and misbehaves as its script file says.

    python3 fake_upnp.py SCRIPT LOG

SCRIPT is a JSON file read again at every request, so a test changes the
router's behaviour between two starts of the server:
  "address":        the outside address GetExternalIPAddress gives, as text
                    (e.g. "011.022.033.044"); default 11.22.33.2
  "stall":          SOAP actions that are never answered (the connection is
                    held open): e.g. ["AddPortMapping"]; the mapping asked is
                    still taken, as a router that took it and hung
  "permanent_only": a lease other than 0 is refused with 725
  "forget":         the mappings are forgotten at the next request (a reboot)
LOG gets one line per SOAP call: "TIME ACTION arg=value ...", and
"TIME ready" once the router listens. Nothing leaves the router namespace: the test starts it
with HomeLab.spawn("router", ...).
"""

import http.server
import json
import re
import socket
import socketserver
import struct
import sys
import threading
import time

LAN = "192.168.77.1"
HTTP_PORT = 2189
SSDP_GROUP, SSDP_PORT = "239.255.255.250", 1900
SERVICE = "urn:schemas-upnp-org:service:WANIPConnection:1"
DEVICE = "urn:schemas-upnp-org:device:InternetGatewayDevice:1"

DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<device>
<deviceType>%(device)s</deviceType>
<friendlyName>Misbehaving router</friendlyName>
<manufacturer>Kestrova tests</manufacturer>
<modelName>fake</modelName>
<UDN>uuid:6b1f0c52-2f61-4b8e-9d3a-000000000001</UDN>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<friendlyName>WAN</friendlyName>
<UDN>uuid:6b1f0c52-2f61-4b8e-9d3a-000000000002</UDN>
<serviceList><service>
<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>
<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL>
</service></serviceList>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<friendlyName>WAN connection</friendlyName>
<UDN>uuid:6b1f0c52-2f61-4b8e-9d3a-000000000003</UDN>
<serviceList><service>
<serviceType>%(service)s</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>
</service></serviceList>
</device></deviceList>
</device></deviceList>
</device>
</root>
""" % {"device": DEVICE, "service": SERVICE}

ENVELOPE = ('<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>%s</s:Body></s:Envelope>\r\n')
ERRORS = {713: "SpecifiedArrayIndexInvalid", 714: "NoSuchEntryInArray", 725: "OnlyPermanentLeasesSupported",
          401: "Invalid Action"}


class Router:
    def __init__(self, script_path, log_path):
        self.script_path, self.log_path = script_path, log_path
        self.lock = threading.Lock()
        self.mappings = {}  # outside port -> (lan address, port, description, lease)

    def script(self):
        with open(self.script_path) as f:
            return json.load(f)

    def log(self, line):
        """One line with the time it came (the machine's monotonic clock,
        which the test reads too)."""
        with self.lock, open(self.log_path, "a") as f:
            f.write("%.6f %s\n" % (time.monotonic(), line))

    def call(self, action, args):
        """(HTTP status, body, stall) for one SOAP call."""
        script = self.script()
        self.log(" ".join([action] + ["%s=%s" % item for item in sorted(args.items())]))
        with self.lock:
            if script.get("forget"):
                self.mappings.clear()
            reply = self._answer(action, args, script)
        return reply + (action in script.get("stall", ()),)

    def _answer(self, action, args, script):
        if action == "GetStatusInfo":
            return ok(action, "<NewConnectionStatus>Connected</NewConnectionStatus>"
                              "<NewLastConnectionError>ERROR_NONE</NewLastConnectionError><NewUptime>100</NewUptime>")
        if action == "GetExternalIPAddress":
            return ok(action, "<NewExternalIPAddress>%s</NewExternalIPAddress>" % script.get("address", "11.22.33.2"))
        if action == "AddPortMapping":
            lease = int(args.get("NewLeaseDuration", "0") or 0)
            if script.get("permanent_only") and lease != 0:
                return fault(725)
            self.mappings[int(args["NewExternalPort"])] = (args.get("NewInternalClient", ""),
                                                          int(args.get("NewInternalPort", "0")),
                                                          args.get("NewPortMappingDescription", ""), lease)
            return ok(action, "")
        if action == "DeletePortMapping":
            if self.mappings.pop(int(args.get("NewExternalPort", "0")), None) is None:
                return fault(714)
            return ok(action, "")
        if action == "GetGenericPortMappingEntry":
            index = int(args.get("NewPortMappingIndex", "0"))
            entries = sorted(self.mappings.items())
            if index >= len(entries):
                return fault(713)
            outside, (client, port, description, lease) = entries[index]
            return ok(action, "<NewRemoteHost></NewRemoteHost><NewExternalPort>%d</NewExternalPort>"
                              "<NewProtocol>TCP</NewProtocol><NewInternalPort>%d</NewInternalPort>"
                              "<NewInternalClient>%s</NewInternalClient><NewEnabled>1</NewEnabled>"
                              "<NewPortMappingDescription>%s</NewPortMappingDescription>"
                              "<NewLeaseDuration>%d</NewLeaseDuration>" % (outside, port, client, description, lease))
        return fault(401)


def ok(action, body):
    return 200, ENVELOPE % ('<u:%sResponse xmlns:u="%s">%s</u:%sResponse>' % (action, SERVICE, body, action))


def fault(code):
    return 500, ENVELOPE % ('<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>'
                            '<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>%d</errorCode>'
                            '<errorDescription>%s</errorDescription></UPnPError></detail></s:Fault>'
                            % (code, ERRORS[code]))


def handler_for(router):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, body, content_type="text/xml; charset=\"utf-8\""):
            data = body.encode()
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.close_connection = True

        def do_GET(self):
            if self.path == "/rootDesc.xml":
                self.reply(200, DESCRIPTION)
            else:
                self.reply(404, "")

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(min(length, 65536)).decode(errors="replace")
            action = (self.headers.get("SOAPAction", "").strip('"').split("#") + [""])[1]
            args = dict(re.findall(r"<(New\w+)>([^<]*)</\1>", body))
            status, text, stall = router.call(action, args)
            if stall:
                # Held open, never answered: the client waits for its own time-out.
                time.sleep(3600)
                return
            self.reply(status, text)

    return Handler


def discovery_socket():
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    udp.bind(("", SSDP_PORT))
    udp.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                   struct.pack("4s4s", socket.inet_aton(SSDP_GROUP), socket.inet_aton(LAN)))
    return udp


def answer_discovery(udp):
    while True:
        data, sender = udp.recvfrom(2048)
        text = data.decode(errors="replace")
        if not text.startswith("M-SEARCH"):
            continue
        target = (re.findall(r"(?im)^ST:\s*(\S+)", text) or [""])[0]
        if target not in (DEVICE, SERVICE, "ssdp:all", "upnp:rootdevice"):
            continue
        udp.sendto(("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: %s\r\n"
                    "USN: uuid:6b1f0c52-2f61-4b8e-9d3a-000000000001::%s\r\nEXT:\r\nSERVER: fake UPnP/1.1\r\n"
                    "LOCATION: http://%s:%d/rootDesc.xml\r\n\r\n" % (target, target, LAN, HTTP_PORT)).encode(), sender)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def server_bind(self):
        # Not HTTPServer's, which looks up its own name: the namespace has no
        # name server, and the lookup would wait for its time-out.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = LAN, HTTP_PORT


def main():
    router = Router(sys.argv[1], sys.argv[2])
    server = Server((LAN, HTTP_PORT), handler_for(router))
    threading.Thread(target=answer_discovery, args=(discovery_socket(),), daemon=True).start()
    router.log("ready")
    server.serve_forever()


if __name__ == "__main__":
    main()
