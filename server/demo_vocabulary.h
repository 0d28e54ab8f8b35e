#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Words the demo catalogue is made of. All names are invented for the demo.
namespace DemoVocabulary {

struct CategoryGroup {
    const char *key;             // member of the "/CountTableAllInfo" object
    QStringList categoryNames;   // one category per name, in this order
};

// The nine groups of the category guide in display order, then "Limit".
const std::vector<CategoryGroup> &categoryGroups();

// The seven studio lists of the model directory, in display order.
const QStringList &studioKeys();

const QStringList &surnames();
const QStringList &givenNames();
const QStringList &albumThemes();
const QStringList &places();

} // namespace DemoVocabulary

// A small deterministic pseudo-random generator (SplitMix64), so that the same seed
// gives the same catalogue on every machine and compiler.
class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number from low to high, both included.
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

    template<typename List>
    const auto &pick(const List &list)
    {
        return list.at(between(0, static_cast<int>(list.size()) - 1));
    }

private:
    std::uint64_t m_state;
};
