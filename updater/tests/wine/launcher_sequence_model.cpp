#include "launcher_sequence_model.h"

#include "common/text/text_convert.h"

namespace qoutest::sequence {

std::vector<Slot> MakePool() {
  return {
      {true, {L"a.dll"}},  {true, {L"bin\\b.dll"}},    {true, {L"tool.exe"}},
      {false, {L"c.bin"}}, {false, {L"music\\d.bin"}},
  };
}

const std::wstring& NameOf(const std::vector<Slot>& pool, SlotName name) {
  return pool[name.slot].spellings[name.spelling];
}

Tree InOrder(Tree tree, const std::vector<Version>& order) {
  for (const Version& v : order) {
    for (const SlotName& name : v.retired)
      tree.erase(name.slot);
    for (const SlotFile& file : v.staged)
      tree[file.name.slot] = file.content;
  }
  return tree;
}

std::string Describe(const Version& v, const std::vector<Slot>& pool) {
  std::string text = v.name + " retires [";
  for (const SlotName& name : v.retired)
    text.append(" ").append(qo::ToUtf8(NameOf(pool, name)));
  text.append(" ] stages [");
  for (const SlotFile& file : v.staged)
    text.append(" ").append(qo::ToUtf8(NameOf(pool, file.name))).append("=\"").append(file.content).append("\"");
  return text.append(" ]").append(v.slashes ? " (list with /)" : "");
}

}  // namespace qoutest::sequence
