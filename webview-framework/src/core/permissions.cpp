/*
 * Decides whether a window may run a command: find picks the first grant with exactly that name,
 * and one of its globs must match the window's label. Without a grant the answer is no.
 */
#include "wvf/config.hpp"

namespace wvf {

bool label_matches(std::string_view glob, std::string_view label) {
  // Iterative glob with one backtrack point: enough for "*" and "?".
  std::size_t g = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (g < glob.size() && (glob[g] == '?' || glob[g] == label[l])) {
      ++g;
      ++l;
    } else if (g < glob.size() && glob[g] == '*') {
      star = g++;
      mark = l;
    } else if (star != std::string_view::npos) {
      // Let the last star take one more character and retry: "a*c" on "abcc" moves mark from 1 to
      // 2, then 3, and matches.
      g = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

const Grant* PermissionSet::find(std::string_view command) const {
  for (const auto& g : grants)
    if (g.command == command) return &g;
  return nullptr;
}

bool PermissionSet::allows(std::string_view command, std::string_view label) const {
  const Grant* g = find(command);
  if (!g) return false;
  for (const auto& w : g->windows)
    if (label_matches(w, label)) return true;
  return false;
}

}  // namespace wvf
