#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace toni {

// `toni prefs dump | get KEY | set KEY TYPE VALUE | delete KEY [--prefs PATH]`, where `args`
// are the words after "prefs" and TYPE is int, float or string. Without --prefs the store is
// default_settings_path(). dump prints "key<TAB>type<TAB>value" lines sorted by key, with tab,
// newline and backslash escaped as \t, \n and \\; get prints the value. Returns the exit code:
// 0 done (a set or delete is committed to the file), 1 get of an absent key, 2 bad input,
// 3 the store could not be opened or written (then nothing was changed).
int run_prefs_command(const std::vector<std::string>& args);
int run_prefs_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace toni
