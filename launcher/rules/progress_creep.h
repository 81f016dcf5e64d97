#pragma once
// Bar position of the update screen: each staged version is worth 10000 / total, and the
// version being staged creeps forward by 40 / total a second without passing its share.

namespace qol {

constexpr int kUpdateRangeMax = 10000;

// A count file that is missing, unreadable or below 1 counts as one version.
constexpr int NormaliseVersionTotal(long parsed) {
  return parsed < 1 ? 1 : static_cast<int>(parsed);
}

class ProgressCreep {
 public:
  // One pass: n version folders present now, total from the count file. Returns the position.
  int Step(int staged, int total) {
    int creep = (staged == m_prev) ? m_creep : 0;
    creep += 40 / total;
    const int cap = (100 / total) * 100;
    if (creep >= cap) creep = cap;
    m_creep = creep;
    m_prev = staged;
    const int position = (staged * 100 / total) * 100 + creep;
    return position > kUpdateRangeMax ? kUpdateRangeMax : position;
  }

 private:
  int m_prev = 0;
  int m_creep = 0;
};

}  // namespace qol
