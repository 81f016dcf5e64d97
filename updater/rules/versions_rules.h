// Rules for the lines of the versions file: which ones the apply follows, and which ones the
// file keeps afterwards.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qou {

enum class VersionLineUse {
  Skip,    // empty: nothing to do, nothing to log
  Refuse,  // not a plain folder name directly in the temp folder: logged, not followed
  Follow,  // names a version folder
};

// A line with its one line end already dropped.
VersionLineUse UseOfVersionLine(std::string_view line);

// The lines the versions file keeps after an apply, in file order: the applied versions of which
// a recorded file could not be put in place (`recordedLeft`) and whose folder still holds a
// staged file, and those whose recorded deletion list is not applied in full (`listsLeft`: a
// listed file still held, or the list itself), staged files or not. Anything else there was
// never recorded or is gone, and can never be installed. Empty: the versions file is consumed.
std::vector<std::string> VersionsToKeep(const std::vector<std::string>& applied,
                                        const std::set<std::string>& recordedLeft,
                                        const std::set<std::string>& listsLeft,
                                        const std::function<bool(const std::string&)>& holdsStagedFiles);

// The installed version's label once versions that can never be installed in full are settled:
// the last version of `order` before the first of `neverInFull`, or `base` (the version installed
// before them) when that is the first; empty when nothing earlier is known.
std::string LabelAfterSettling(const std::vector<std::string>& order, const std::set<std::string>& neverInFull,
                               const std::string& base);

}  // namespace qou
