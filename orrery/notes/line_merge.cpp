#include "orrery/notes/line_merge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace {

using Lines = std::vector<std::string_view>;

// The lines of text; "" has none, and a text ending in a line break has an
// empty last line, so that joining them gives the text back.
Lines Split(const std::string& text) {
  Lines lines;
  if (text.empty()) return lines;
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.emplace_back(text.data() + pos, text.size() - pos);
      return lines;
    }
    lines.emplace_back(text.data() + pos, end - pos);
    pos = end + 2;
  }
}

// What one side did to base: base lines [start, end) became lines.
struct Hunk {
  size_t start = 0, end = 0;
  Lines lines;
  bool mine = false;
};

// The longest common subsequence table is kept below this many cells; a
// larger middle (after the common head and tail) counts as changed whole.
constexpr size_t kMaxCells = size_t{1} << 22;

// The hunks that turn base into side: a longest common subsequence of the
// lines, the rest changed.
std::vector<Hunk> Diff(const Lines& base, const Lines& side, bool mine) {
  size_t head = 0;
  while (head < base.size() && head < side.size() && base[head] == side[head]) ++head;
  size_t tail = 0;
  while (tail < base.size() - head && tail < side.size() - head &&
         base[base.size() - 1 - tail] == side[side.size() - 1 - tail])
    ++tail;
  const size_t n = base.size() - head - tail, m = side.size() - head - tail;
  // Matched pairs (base index, side index) of the middle, in order.
  std::vector<std::pair<size_t, size_t>> matches;
  if (n > 0 && m > 0 && (n + 1) * (m + 1) <= kMaxCells) {
    std::vector<uint32_t> len((n + 1) * (m + 1), 0);  // suffix lengths
    auto at = [&](size_t i, size_t j) -> uint32_t& { return len[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
      for (size_t j = m; j-- > 0;)
        at(i, j) = base[head + i] == side[head + j] ? at(i + 1, j + 1) + 1
                                                    : std::max(at(i + 1, j), at(i, j + 1));
    for (size_t i = 0, j = 0; i < n && j < m;) {
      if (base[head + i] == side[head + j]) {
        matches.emplace_back(head + i, head + j);
        ++i;
        ++j;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
  }
  matches.emplace_back(head + n, head + m);  // the common tail closes the last hunk
  std::vector<Hunk> hunks;
  size_t b = head, s = head;
  for (const auto& [mb, ms] : matches) {
    if (mb > b || ms > s) {
      Hunk h;
      h.start = b;
      h.end = mb;
      h.lines.assign(side.begin() + static_cast<std::ptrdiff_t>(s),
                     side.begin() + static_cast<std::ptrdiff_t>(ms));
      h.mine = mine;
      hunks.push_back(std::move(h));
    }
    b = mb + 1;
    s = ms + 1;
  }
  return hunks;
}

// One side's lines for base [start, end), its hunks (all inside) applied.
Lines Apply(const Lines& base, size_t start, size_t end, const std::vector<const Hunk*>& hunks) {
  Lines out;
  size_t pos = start;
  for (const Hunk* h : hunks) {
    out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(pos),
               base.begin() + static_cast<std::ptrdiff_t>(h->start));
    out.insert(out.end(), h->lines.begin(), h->lines.end());
    pos = h->end;
  }
  out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(pos),
             base.begin() + static_cast<std::ptrdiff_t>(end));
  return out;
}

}  // namespace

std::string MergeLines(const std::string& base, const std::string& mine, const std::string& disk) {
  if (mine == base || mine == disk) return disk;
  if (disk == base) return mine;
  const Lines b = Split(base);
  std::vector<Hunk> hunks = Diff(b, Split(mine), true);
  std::vector<Hunk> theirs = Diff(b, Split(disk), false);
  hunks.insert(hunks.end(), std::make_move_iterator(theirs.begin()),
               std::make_move_iterator(theirs.end()));
  std::stable_sort(hunks.begin(), hunks.end(), [](const Hunk& x, const Hunk& y) {
    return x.start != y.start ? x.start < y.start : x.end < y.end;
  });

  Lines out;
  size_t pos = 0;
  for (size_t i = 0; i < hunks.size();) {
    // A cluster: hunks that overlap, or insert at the same place (an
    // insertion at a place where another hunk starts counts as overlapping).
    const size_t start = hunks[i].start;
    size_t end = hunks[i].end;
    bool insertsAtEnd = hunks[i].start == hunks[i].end;
    size_t j = i + 1;
    for (; j < hunks.size(); ++j) {
      const Hunk& h = hunks[j];
      if (!(h.start < end || (h.start == end && insertsAtEnd))) break;
      if (h.end > end) {
        end = h.end;
        insertsAtEnd = h.start == h.end;
      } else if (h.start == h.end && h.start == end) {
        insertsAtEnd = true;
      }
    }
    std::vector<const Hunk*> ours, others;
    for (size_t k = i; k < j; ++k) (hunks[k].mine ? ours : others).push_back(&hunks[k]);
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(pos),
               b.begin() + static_cast<std::ptrdiff_t>(start));
    const Lines minePart = Apply(b, start, end, ours);
    const Lines diskPart = Apply(b, start, end, others);
    if (ours.empty() || others.empty() || minePart == diskPart) {
      const Lines& only = ours.empty() ? diskPart : minePart;
      out.insert(out.end(), only.begin(), only.end());
    } else {
      // Both changed these lines: disk's, then what only mine holds.
      out.insert(out.end(), diskPart.begin(), diskPart.end());
      std::map<std::string_view, size_t> held;
      for (std::string_view line : diskPart) ++held[line];
      for (std::string_view line : minePart) {
        auto it = held.find(line);
        if (it != held.end() && it->second > 0)
          --it->second;
        else
          out.push_back(line);
      }
    }
    pos = end;
    i = j;
  }
  out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(pos), b.end());

  std::string text;
  for (size_t k = 0; k < out.size(); ++k) {
    if (k) text += "\r\n";
    text += out[k];
  }
  return text;
}
