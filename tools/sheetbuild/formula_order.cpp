/*
 * Finds a calculation order for formulas from the cells they read, and extracts those cells from
 * stored formula code. OrderFormulas turns the read ranges into a graph of formula indices, then
 * groups formulas that read each other into strongly connected components. Between components
 * there are no cycles, so each can be released once the components it reads are out. A component
 * with a cycle also yields one path around it for the result. CodeReferences walks code operation
 * by operation and returns ranges in the form that FormulaCell holds.
 */
#include "sheetbuild/formula_order.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "calc/opcodes.h"

namespace sheetbuild {
namespace {

// The column is in the high half and the row in the low half, so sorted keys run down one column
// before the next: column 2, row 5 gives 0x20005. The uint16_t cast keeps a negative row's sign
// out of the column bits.
uint32_t Key(int column, int row) {
    return static_cast<uint32_t>(column) << 16 | static_cast<uint16_t>(row);
}

// Database-relative operands name rows relative to a record: they never occur in the
// formulas of a sheet, and their coordinates are not cells.
bool DatabaseRelative(int number) {
    return number == calc::Number(calc::Op::kDbCell) ||
           (number >= calc::Number(calc::Op::kRevSubDbCell) &&
            number <= calc::Number(calc::Op::kConcatDbCell)) ||
           (number >= calc::Number(calc::Op::kDbRange) &&
            number <= calc::Number(calc::Op::kDbCriteria));
}

// For each formula, the formulas it reads (sorted, without repeats).
std::vector<std::vector<int>> ReadsGraph(std::span<const FormulaCell> formulas) {
    std::vector<std::pair<uint32_t, int>> cells;
    cells.reserve(formulas.size());
    for (size_t i = 0; i < formulas.size(); ++i)
        cells.emplace_back(Key(formulas[i].column, formulas[i].row), static_cast<int>(i));
    std::sort(cells.begin(), cells.end());
    std::vector<std::vector<int>> reads(formulas.size());
    for (size_t i = 0; i < formulas.size(); ++i) {
        std::vector<int>& out = reads[i];
        for (const sheet::CellRange& r : formulas[i].reads) {
            for (int c = r.first_column; c <= r.last_column; ++c) {
                // Index -1 sorts before the formulas at the same cell, so the search lands on the
                // first of them. The rows of a column are adjacent keys, so one search per column
                // is enough: B2..C9 takes two searches plus its hits.
                auto it = std::lower_bound(cells.begin(), cells.end(),
                                           std::make_pair(Key(c, r.first_row), -1));
                const uint32_t last = Key(c, r.last_row);
                for (; it != cells.end() && it->first <= last; ++it) out.push_back(it->second);
            }
        }
        // Overlapping ranges can add a formula twice. The sort serves unique here and also the
        // binary search for a self-reference in OrderFormulas.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return reads;
}

// Strongly connected components (Tarjan, without recursion): component of each node.
std::vector<int> Components(const std::vector<std::vector<int>>& graph, int& count) {
    const int n = static_cast<int>(graph.size());
    std::vector<int> index(n, -1), low(n, 0), component(n, -1);
    std::vector<bool> on_stack(n, false);
    std::vector<int> stack;
    std::vector<std::pair<int, size_t>> calls;  // node, next edge
    int next_index = 0;
    count = 0;
    for (int start = 0; start < n; ++start) {
        if (index[start] >= 0) continue;
        calls.emplace_back(start, 0);
        index[start] = low[start] = next_index++;
        stack.push_back(start);
        on_stack[start] = true;
        while (!calls.empty()) {
            // Both names refer into the last element of `calls`. The emplace_back below can move
            // the vector, so `continue` follows it without touching them and the next turn binds
            // them again.
            auto& [v, edge] = calls.back();
            if (edge < graph[v].size()) {
                const int w = graph[v][edge++];
                if (index[w] < 0) {
                    index[w] = low[w] = next_index++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    calls.emplace_back(w, 0);
                } else if (on_stack[w]) {
                    // A node already off the stack belongs to a finished component and cannot
                    // share a cycle with v, so its index is ignored.
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            // Nothing reached from v leads to an older node on the stack, so v and the nodes above
            // it form one component.
            if (low[v] == index[v]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on_stack[w] = false;
                    component[w] = count;
                } while (w != v);
                ++count;
            }
            // v refers into the element that pop_back removes, so it is copied first. The caller
            // then takes over the lowest index its callee reached.
            const int done = v;
            calls.pop_back();
            if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
        }
    }
    return component;
}

// One cycle through `first` inside its component: each node reads the next, the last
// reads `first`.
std::vector<int> CycleThrough(int first, const std::vector<std::vector<int>>& graph,
                              const std::vector<int>& component) {
    const int c = component[first];
    // -2 marks a node not reached yet, -1 the start of the search, where the walk back along the
    // parents ends.
    std::vector<int> parent(graph.size(), -2);
    std::queue<int> queue;
    queue.push(first);
    parent[first] = -1;
    while (!queue.empty()) {
        const int v = queue.front();
        queue.pop();
        for (const int w : graph[v]) {
            if (component[w] != c) continue;
            if (w == first) {
                std::vector<int> path;
                // The search is breadth first, so the first edge back to `first` closes a shortest
                // cycle. Parents lead backwards, hence the reversal: with 0 reading 2 and 2
                // reading 0, the path is 0, 2.
                for (int x = v; x != -1; x = parent[x]) path.push_back(x);
                std::reverse(path.begin(), path.end());
                return path;
            }
            if (parent[w] == -2) {
                parent[w] = v;
                queue.push(w);
            }
        }
    }
    return {first};
}

}  // namespace

FormulaOrder OrderFormulas(std::span<const FormulaCell> formulas) {
    FormulaOrder result;
    const int n = static_cast<int>(formulas.size());
    const std::vector<std::vector<int>> reads = ReadsGraph(formulas);
    int count = 0;
    const std::vector<int> component = Components(reads, count);

    std::vector<std::vector<int>> members(count);
    for (int i = 0; i < n; ++i) members[component[i]].push_back(i);  // ascending
    // waiting[s]: components that s still waits for; readers[s]: components reading s.
    std::vector<int> waiting(count, 0);
    std::vector<std::vector<int>> readers(count);
    for (int i = 0; i < n; ++i) {
        for (const int j : reads[i]) {
            if (component[j] == component[i]) continue;
            readers[component[j]].push_back(component[i]);
        }
    }
    // Repeats must go before the counting: two formulas of s reading the same component would
    // raise waiting[s] twice, while the release loop lowers it once, and s would never become
    // ready.
    for (auto& r : readers) {
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
        for (const int s : r) ++waiting[s];
    }
    // Among the components ready to go, the one written first goes first.
    using Ready = std::pair<int, int>;  // first member, component
    std::priority_queue<Ready, std::vector<Ready>, std::greater<>> ready;
    for (int s = 0; s < count; ++s)
        if (waiting[s] == 0) ready.emplace(members[s].front(), s);
    // With formula 0 reading formula 2 and formula 1 reading nothing, 1 and 2 are ready at once
    // and 0 only after 2, so the order is 1, 2, 0.
    while (!ready.empty()) {
        const int s = ready.top().second;
        ready.pop();
        const std::vector<int>& m = members[s];
        result.order.insert(result.order.end(), m.begin(), m.end());
        // A component of one formula is a cycle only if that formula reads its own cell.
        const bool self = std::binary_search(reads[m[0]].begin(), reads[m[0]].end(), m[0]);
        if (m.size() > 1 || self) result.cycles.push_back(CycleThrough(m[0], reads, component));
        for (const int r : readers[s])
            if (--waiting[r] == 0) ready.emplace(members[r].front(), r);
    }
    // Cycles were collected in calculation order. Each starts with the lowest index of its
    // component, so this puts them in source order.
    std::sort(result.cycles.begin(), result.cycles.end(),
              [](const std::vector<int>& a, const std::vector<int>& b) { return a[0] < b[0]; });
    return result;
}

// An unknown operation or one cut short ends the walk without an error, and the references found
// up to there are returned.
std::vector<sheet::CellRange> CodeReferences(std::span<const uint8_t> stored, int last_row) {
    using calc::Operand;
    std::vector<sheet::CellRange> out;
    size_t at = 0;
    while (at + 2 <= stored.size()) {
        const int number = calc::ReadWord(stored.data() + at);
        if (!calc::Exists(number)) break;
        const uint8_t* operand = stored.data() + at + 2;
        const int size = calc::OperandBytes(number, operand, static_cast<int>(stored.size() - at - 2));
        if (size < 0) break;
        const Operand kind = calc::kOperations[number].operand;
        const bool writes = number == calc::Number(calc::Op::kStore) ||
                            number == calc::Number(calc::Op::kBadRef);
        if (!DatabaseRelative(number) && !writes) {
            if (kind == Operand::kCell) {
                // Stored columns count from 0, sheet columns from 1; rows are stored as they are.
                const auto column = static_cast<int16_t>(operand[0] + 1);
                const auto row = static_cast<int16_t>(calc::ReadWord(operand + 1));
                out.push_back({column, row, column, row});
            } else if (kind == Operand::kRange) {
                const auto row1 = static_cast<int16_t>(calc::ReadWord(operand + 2));
                auto row2 = static_cast<int16_t>(calc::ReadWord(operand + 4));
                if (row2 <= 0) row2 = static_cast<int16_t>(last_row);
                out.push_back({static_cast<int16_t>(operand[0] + 1), row1,
                               static_cast<int16_t>(operand[1] + 1), row2});
            }
        }
        at += 2 + size;
        if (number == calc::Number(calc::Op::kEnd)) break;
    }
    return out;
}

}  // namespace sheetbuild
