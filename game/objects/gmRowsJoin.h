// Joins constant tables of rows (arrays, or tables joined before) into one
// table at compile time, in order: a table that is another one and more, or
// that shares a run of rows with others, names the shared rows once.
#pragma once
#include <array>
#include <cstddef>

template <typename P>
struct GM_ROWS_OF;
template <typename T, std::size_t N>
struct GM_ROWS_OF<T[N]> {
  using Row = T;
  static constexpr std::size_t count = N;
};
template <typename T, std::size_t N>
struct GM_ROWS_OF<std::array<T, N>> {
  using Row = T;
  static constexpr std::size_t count = N;
};

template <typename First, typename... Rest>
constexpr auto gmRowsJoin(const First& first, const Rest&... rest) {
  using Row = typename GM_ROWS_OF<First>::Row;
  std::array<Row, (GM_ROWS_OF<First>::count + ... + GM_ROWS_OF<Rest>::count)> out{};
  std::size_t at = 0;
  const auto put = [&](const auto& part) {
    for (const auto& row : part) out[at++] = row;
  };
  put(first);
  (put(rest), ...);
  return out;
}
