// Rules for one line of a version's deletion list: which installed folder it names,
// the part after the product folder, and whether that part stays inside the folder.
#pragma once

#include <string>
#include <string_view>

namespace qou {

enum class ListedFolder { None, Program, Data };

// "Program Files" wins over "ProgramData" when a line holds both; both tests are case-sensitive.
ListedFolder ClassifyListedEntry(std::string_view entry);

// What follows the first "Quelto Player" and the one separator after it, with every '/' turned
// into '\'. Empty when the name is missing or nothing follows it.
std::string PathAfterProductFolder(std::string_view entry);

// A relative part stays inside its folder unless it begins with a separator, holds a colon
// (drive or stream) or has a component that climbs out ("..", or dots and blanks that the
// system trims to "..").
bool IsContainedRelativePart(std::string_view relative);

struct ListedRemoval {
  ListedFolder folder = ListedFolder::None;  // None: the line is ignored, nothing is logged
  std::string target;                        // folder + '\' + relative part
  bool refused = false;                      // the target would leave the folder
};

ListedRemoval PlanListedRemoval(std::string_view entry, std::string_view programFolder, std::string_view dataFolder);

// The path below a version folder at which a version stages the file a line names, for example
// "Program Files\Quelto Player\bin\a.dll"; empty when the line names no file of either folder.
std::string StagedPathOfListedEntry(std::string_view entry);

}  // namespace qou
