// The answers to the game's own M-SEARCH: text from anyone on the home
// network, read strictly and never past what arrived.

#include "net/mapping/SsdpSearch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds datagram texts to ReadSsdpAnswer, which tells by its return value whether the text is a
// usable answer and hands back location, st and usn, and compares the text SsdpSearchText builds.
// No socket is involved: texts go in as pointer and length.
const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
    "USN: uuid:1::urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nEXT:\r\n"
    "LOCATION: http://192.168.77.1:2189/rootDesc.xml\r\n\r\n";

TEST(SsdpSearch, ReadsAGatewaysAnswer) {
    SsdpAnswer answer;
    ASSERT_TRUE(ReadSsdpAnswer(kAnswer.data(), kAnswer.size(), &answer));
    EXPECT_EQ("http://192.168.77.1:2189/rootDesc.xml", answer.location);
    EXPECT_EQ("urn:schemas-upnp-org:device:InternetGatewayDevice:1", answer.st);
    EXPECT_EQ("uuid:1::urn:schemas-upnp-org:device:InternetGatewayDevice:1", answer.usn);
}

TEST(SsdpSearch, AnythingElseIsNoAnswer) {
    const struct {
        const char* name;
        // Most rows spoil one thing in an otherwise good answer, so a check that is dropped shows
        // by name. The long location is 7 + 300 = 307 characters.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no line end", "HTTP/1.1 200 OK"},
        {"another status", "HTTP/1.1 404 Not Found\r\nST: x\r\nLOCATION: http://a/\r\n\r\n"},
        {"a search, not an answer", "M-SEARCH * HTTP/1.1\r\nST: x\r\nLOCATION: http://a/\r\n\r\n"},
        {"no location", "HTTP/1.1 200 OK\r\nST: x\r\n\r\n"},
        {"no search target", "HTTP/1.1 200 OK\r\nLOCATION: http://a/\r\n\r\n"},
        {"not http", "HTTP/1.1 200 OK\r\nST: x\r\nLOCATION: file:///etc/passwd\r\n\r\n"},
        {"scheme alone", "HTTP/1.1 200 OK\r\nST: x\r\nLOCATION: http://\r\n\r\n"},
        {"space in the location", "HTTP/1.1 200 OK\r\nST: x\r\nLOCATION: http://a/ b\r\n\r\n"},
        {"control byte", std::string("HTTP/1.1 200 OK\r\nST: x\r\nLOCATION: http://a/\x01\r\n\r\n")},
        {"location too long", "HTTP/1.1 200 OK\r\nST: x\r\nLOCATION: http://" + std::string(300, 'a') + "\r\n\r\n"},
        {"cut inside the status", std::string("HTTP/1.1 2\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SsdpAnswer answer;
        // A refused text must leave the caller's location as it was, even where a good header came
        // before the bad one.
        answer.location = "untouched";
        EXPECT_FALSE(ReadSsdpAnswer(c.text.data(), c.text.size(), &answer));
        EXPECT_EQ("untouched", answer.location);
    }
}

TEST(SsdpSearch, HeaderNamesInAnyCaseAndSpacing) {
    // No space after "st:", one before Location's colon, two after it and one at the end: all are
    // trimmed. USN is absent, so an answer may lack it.
    const std::string text = "HTTP/1.1 200 OK\r\nst:x\r\nLocation :  http://10.0.0.1:80/d.xml \r\n\r\n";
    SsdpAnswer answer;
    ASSERT_TRUE(ReadSsdpAnswer(text.data(), text.size(), &answer));
    EXPECT_EQ("http://10.0.0.1:80/d.xml", answer.location);
    EXPECT_EQ("x", answer.st);
}

TEST(SsdpSearch, TheSearchAsksEachTargetOnce) {
    // Compared whole, so header order, line ends and the closing blank line count too.
    EXPECT_EQ(
        "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nST: urn:x\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n\r\n",
        SsdpSearchText("urn:x"));
}

}  // namespace
