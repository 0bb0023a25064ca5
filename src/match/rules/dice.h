// Where the numbers of a match come from. Every seat's die is drawn by one function from one
// source, so no seat can be given a source of its own; the board hands in the app's secure
// generator, the game server its own, tests a scripted one.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace match_rules {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform in [lo, hi], both ends included.
    virtual int UniformInt(int lo, int hi) = 0;
};

// The number of a roll, uniform 1 to 6, whoever rolls.
int RollDie(RandomSource& source);

// Numbers in a given order, for tests and replays: each draw takes the next one (folded into
// the asked range), and once they are used up the draws start again from the first.
class ScriptedSource : public RandomSource {
public:
    ScriptedSource() = default;
    ScriptedSource(std::initializer_list<int> numbers) : numbers_(numbers) {}
    void Push(int n) { numbers_.push_back(n); }
    // The numbers not drawn yet.
    size_t Left() const { return numbers_.size() - next_; }
    int UniformInt(int lo, int hi) override;

private:
    std::vector<int> numbers_;
    size_t next_ = 0;
};

} // namespace match_rules
