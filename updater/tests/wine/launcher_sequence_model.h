// What the launcher sequence test expects, as plain data: the installed paths it plays with, the
// versions staged on top of each other, the tree that applying them in record order gives, and
// the installed version's label once a refused version is settled.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qoutest::sequence {

// One installed path, which versions may spell in several letter cases (the file system takes
// them for one name).
struct Slot {
  bool program = true;  // program folder, else data folder
  std::vector<std::wstring> spellings;
  // A deletion list is narrow text: it names only what the active code page spells exactly.
  bool listable = true;
};

// A slot as one version spells it.
struct SlotName {
  std::size_t slot = 0;
  std::size_t spelling = 0;
};

struct SlotFile {
  SlotName name;
  std::string content;
};

struct Version {
  std::string name;
  std::vector<SlotName> retired;  // in list order
  std::vector<SlotFile> staged;
  bool slashes = false;  // list entries written with '/' rather than '\'
  bool refused = false;  // stages a player our publisher did not sign: never installed
};

// Slot index -> content; a slot not in the map has no file.
using Tree = std::map<std::size_t, std::string>;

// The paths the test plays with; `convertsExactly` tells which names the active code page spells.
std::vector<Slot> MakePool(const std::function<bool(const std::wstring&)>& convertsExactly);

// Below the product folder, e.g. L"bin\\b.dll".
const std::wstring& NameOf(const std::vector<Slot>& pool, SlotName name);

// For each version in order, refused ones left out: delete what its list names, then put each
// staged file in place.
Tree InOrder(Tree tree, const std::vector<Version>& order);

// The label once the refused version is settled: the version before it in the record's order,
// or the record's base when it comes first; nothing when neither is known.
std::optional<std::string> LabelAfterRefusal(const std::vector<std::string>& recordOrder, const std::string& refused,
                                             const std::string& base);

// For messages: the version's list and staged files, names in UTF-8.
std::string Describe(const Version& v, const std::vector<Slot>& pool);

}  // namespace qoutest::sequence
