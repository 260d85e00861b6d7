// Passwords written into URLs, hidden in any text that may hold URLs (a log
// line, a command's XML): the helper the library and the agent share.
#include <gtest/gtest.h>

#include <string>

#include "src/urlPasswords.h"

namespace {

TEST(UrlPasswords, OnlyThePasswordOfEachUrlIsHidden) {
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"", ""},
        {"no URL: bob:pw@host", "no URL: bob:pw@host"},
        {"http://h/p", "http://h/p"},
        {"https://u:secret@h:8443/p", "https://u:***@h:8443/p"},
        {"http://u:@h/", "http://u:***@h/"},
        // A user alone, a port, an "@" in the path or query: no password.
        {"http://u@h/p", "http://u@h/p"},
        {"http://h:8080/p", "http://h:8080/p"},
        {"http://h/path:x@y", "http://h/path:x@y"},
        {"http://h?q=a:b@c", "http://h?q=a:b@c"},
        {"http://h:8080 mail bob:x@example.test", "http://h:8080 mail bob:x@example.test"},
        // The last "@" of the authority ends the user information.
        {"http://u:a@b@h/p?x=y", "http://u:***@h/p?x=y"},
        {"http://a@b:c@h/", "http://a@b:***@h/"},
        // URLs inside log lines and XML, several in one text.
        {"About to download 'http://bob:s3cret@host' to '/tmp/host'",
         "About to download 'http://bob:***@host' to '/tmp/host'"},
        {"<source>http://bob:s3cret@a/x.tar</source><mirror>ftp://h/y</mirror>"
         "<back>HTTPS://al:pw@b</back>",
         "<source>http://bob:***@a/x.tar</source><mirror>ftp://h/y</mirror>"
         "<back>HTTPS://al:***@b</back>"},
        {"wget http://u:p@h/x\nwget http://v:q@h/y", "wget http://u:***@h/x\nwget http://v:***@h/y"},
        {"://u:p@h", "://u:***@h"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ixo::hideUrlPasswords(c.text), c.shown) << c.text;
    }
}

}  // namespace
