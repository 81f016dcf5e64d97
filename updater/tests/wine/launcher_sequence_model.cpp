/*
 * Builds the paths the sequence test plays with and works out what it expects. MakePool marks
 * which names a deletion list can hold. InOrder replays the versions that were not refused over a
 * starting tree, LabelAfterRefusal picks the label left once a refused version leaves the record,
 * and Describe renders a version for the trace.
 */
#include "launcher_sequence_model.h"

#include <algorithm>

#include "common/text/text_convert.h"

namespace qoutest::sequence {

std::vector<Slot> MakePool(const std::function<bool(const std::wstring&)>& convertsExactly) {
  std::vector<Slot> pool = {
      {true, {L"a.dll"}},
      {true, {L"bin\\b.dll"}},
      {true, {L"tool.exe"}},
      // Folder and file in other letter cases from one version to the next.
      {true, {L"lib\\Mixed.dll", L"LIB\\mixed.DLL"}},
      {false, {L"c.bin"}},
      {false, {L"music\\d.bin"}},
      // Letters whose cases only the file system's own table pairs.
      {false, {L"\u00c4rger.bin", L"\u00e4rger.bin"}},
      // A name no single-byte code page holds.
      {false, {L"\u6f22\u5b57.bin"}},
  };
  // A slot is listable only if every spelling converts exactly; the CJK name fails in a
  // single-byte code page, so NewVersion never retires that slot.
  for (Slot& slot : pool)
    slot.listable = std::all_of(slot.spellings.begin(), slot.spellings.end(), convertsExactly);
  return pool;
}

const std::wstring& NameOf(const std::vector<Slot>& pool, SlotName name) {
  // Neither index is checked: both must lie within the pool and the slot's spellings.
  return pool[name.slot].spellings[name.spelling];
}

Tree InOrder(Tree tree, const std::vector<Version>& order) {
  for (const Version& v : order) {
    if (v.refused) continue;
    // Removals come before staging, so a version that retires and stages one slot still leaves it
    // a file; the key is the slot, so any spelling removes it.
    for (const SlotName& name : v.retired)
      tree.erase(name.slot);
    for (const SlotFile& file : v.staged)
      tree[file.name.slot] = file.content;
  }
  return tree;
}

std::optional<std::string> LabelAfterRefusal(const std::vector<std::string>& recordOrder, const std::string& refused,
                                             const std::string& base) {
  std::optional<std::string> label;
  // An empty base leaves the label unset until some version precedes the refused one.
  if (!base.empty()) label = base;
  for (const std::string& version : recordOrder) {
    if (version == refused) break;
    label = version;
  }
  return label;
}

std::string Describe(const Version& v, const std::vector<Slot>& pool) {
  std::string text = v.name + (v.refused ? " (unsigned player)" : "") + " retires [";
  for (const SlotName& name : v.retired)
    text.append(" ").append(qo::ToUtf8(NameOf(pool, name)));
  text.append(" ] stages [");
  for (const SlotFile& file : v.staged)
    text.append(" ").append(qo::ToUtf8(NameOf(pool, file.name))).append("=\"").append(file.content).append("\"");
  return text.append(" ]").append(v.slashes ? " (list with /)" : "");
}

}  // namespace qoutest::sequence
