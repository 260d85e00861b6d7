// A password written into a URL (scheme://user:password@host/...) is for the
// server alone: texts that may hold URLs are shown with it hidden.
#pragma once

#include <string>

namespace ixo {

// The text with the password of every URL in it replaced by "***"; user
// names, hosts, paths and everything around the URLs stay as they are.
std::string hideUrlPasswords(const std::string &text);

}  // namespace ixo
