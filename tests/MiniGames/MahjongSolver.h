// A solver for mahjong boards in tests: whether some order of free pairs
// clears a board as it was laid, found by a search over the tiles left (a
// set of at most 64 tiles) that remembers the sets it found hopeless.
//
// It reads only each tile's layer, top cell, type and special flag and
// decides freedom on its own: a tile covers its top cell and the one below
// it; it is covered by a tile of the next layer over either cell, and free
// when uncovered with its left or its right side open (the board's edge, or
// no tile of its layer beside either cell). The last two tiles of a board
// are cleared when they are of a kind, free or not: lying one on the other,
// the board sets the upper one aside. Before that, a set in which the last
// two tiles of two kinds lie stacked is hopeless at once: only one such
// pair can be left for the end.
#pragma once

#include "MiniGames/HoMahjongBoard.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <unordered_set>
#include <vector>

class MahjongSolver {
public:
    enum class Result { kCleared, kStuck, kTooLarge };
    friend void PrintTo(Result result, std::ostream* out)
    {
        *out << (result == Result::kCleared ? "cleared" : result == Result::kStuck ? "stuck" : "too large to search");
    }

    explicit MahjongSolver(const HoMahjongBoard& board) : columns_(board.columns)
    {
        for (const EFigure* tile : board.placed)
            tiles_.push_back({tile->layer->index, tile->topCell->column, tile->topCell->row, tile->type, tile->special});
    }

    // kTooLarge for more than 64 tiles or a search past nodeLimit sets.
    Result solve(long nodeLimit = 200000)
    {
        if (tiles_.size() > 64)
            return Result::kTooLarge;
        nodes_ = 0;
        nodeLimit_ = nodeLimit;
        hopeless_.clear();
        const uint64_t all = tiles_.size() == 64 ? ~0ULL : (1ULL << tiles_.size()) - 1;
        const bool cleared = clears(all);
        if (nodes_ > nodeLimit_)
            return Result::kTooLarge;
        return cleared ? Result::kCleared : Result::kStuck;
    }

private:
    struct Tile {
        int layer, column, row, type;
        bool special;
    };

    // Whether tile u lies over either cell of t's column c (rows overlap).
    static bool overlapsRows(const Tile& t, const Tile& u) { return std::abs(t.row - u.row) <= 1; }

    bool isFree(size_t index, uint64_t left) const
    {
        const Tile& t = tiles_[index];
        bool leftOpen = t.column == 0;
        bool rightOpen = t.column == columns_ - 1;
        bool leftBlocked = false;
        bool rightBlocked = false;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            if (i == index || (left & (1ULL << i)) == 0)
                continue;
            const Tile& u = tiles_[i];
            if (!overlapsRows(t, u))
                continue;
            if (u.layer == t.layer + 1 && u.column == t.column)
                return false;
            if (u.layer == t.layer && u.column == t.column - 1)
                leftBlocked = true;
            if (u.layer == t.layer && u.column == t.column + 1)
                rightBlocked = true;
        }
        return leftOpen || rightOpen || !leftBlocked || !rightBlocked;
    }

    static bool sameKind(const Tile& t, const Tile& u) { return t.type == u.type && t.special == u.special; }
    static bool liesOn(const Tile& upper, const Tile& lower)
    {
        return upper.layer == lower.layer + 1 && upper.column == lower.column && overlapsRows(upper, lower);
    }

    int stackedLastPairs(uint64_t left) const
    {
        int stacked = 0;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            if ((left & (1ULL << i)) == 0)
                continue;
            int ofKind = 0;
            size_t other = i;
            for (size_t j = 0; j < tiles_.size(); ++j) {
                if (j != i && (left & (1ULL << j)) != 0 && sameKind(tiles_[i], tiles_[j])) {
                    ++ofKind;
                    other = j;
                }
            }
            if (ofKind == 1 && liesOn(tiles_[other], tiles_[i]))
                ++stacked;
        }
        return stacked;
    }

    bool clears(uint64_t left)
    {
        if (left == 0)
            return true;
        if (++nodes_ > nodeLimit_ || hopeless_.count(left) != 0)
            return false;
        if (std::popcount(left) == 2) {
            const int first = std::countr_zero(left);
            const int second = std::countr_zero(left & (left - 1));
            return sameKind(tiles_[first], tiles_[second]);
        }
        if (stackedLastPairs(left) > 1) {
            hopeless_.insert(left);
            return false;
        }
        std::vector<size_t> free;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            if ((left & (1ULL << i)) != 0 && isFree(i, left))
                free.push_back(i);
        }
        for (size_t a = 0; a < free.size(); ++a) {
            for (size_t b = a + 1; b < free.size(); ++b) {
                if (!sameKind(tiles_[free[a]], tiles_[free[b]]))
                    continue;
                if (clears(left & ~(1ULL << free[a]) & ~(1ULL << free[b])))
                    return true;
                if (nodes_ > nodeLimit_)
                    return false;
            }
        }
        hopeless_.insert(left);
        return false;
    }

    int columns_;
    std::vector<Tile> tiles_;
    std::unordered_set<uint64_t> hopeless_;
    long nodes_ = 0;
    long nodeLimit_ = 0;
};
