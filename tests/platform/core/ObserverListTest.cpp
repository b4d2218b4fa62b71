// The observer list every subject shares: who is told when observers come and
// go during a round, failures that end a round, and rebinding.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ObserverList.h"

namespace {

struct TWatcher {
    int id;
    std::vector<int>* told;
    std::function<void()> onTold;

    void Told() {
        told->push_back(id);
        if (onTold) {
            // Once: later rounds show what the first one left behind.
            std::exchange(onTold, nullptr)();
        }
    }
};

// Four watchers; the first three are on the list.
struct Round {
    Round() {
        for (int id = 0; id < 4; ++id) {
            watchers.push_back(std::make_unique<TWatcher>(TWatcher{id, &told, nullptr}));
        }
        for (int id = 0; id < 3; ++id) {
            list.Add(watchers[static_cast<std::size_t>(id)].get());
        }
    }

    TWatcher* W(int id) { return watchers[static_cast<std::size_t>(id)].get(); }

    // Who one round tells.
    std::vector<int> Tell() {
        told.clear();
        list.Notify(&TWatcher::Told);
        return told;
    }

    std::vector<int> told;
    std::vector<std::unique_ptr<TWatcher>> watchers;
    TObserverList<TWatcher> list;
};

TEST(ObserverList, ObserversComingAndGoingWhileTold) {
    struct Case {
        const char* what;
        // What watcher 0 does when it is first told.
        std::function<void(Round&)> does;
        std::vector<int> first;
        std::vector<int> next;
    } cases[] = {
        {"nothing", [](Round&) {}, {0, 1, 2}, {0, 1, 2}},
        {"removes itself", [](Round& r) { r.list.Remove(r.W(0)); }, {0, 1, 2}, {1, 2}},
        {"removes a later one", [](Round& r) { r.list.Remove(r.W(2)); }, {0, 1}, {0, 1}},
        {"destroys a later one, which leaves the list",
         [](Round& r) {
             r.list.Remove(r.W(2));
             r.watchers[2].reset();
         },
         {0, 1},
         {0, 1}},
        {"adds a new one", [](Round& r) { r.list.Add(r.W(3)); }, {0, 1, 2}, {0, 1, 2, 3}},
        {"adds one that is there", [](Round& r) { r.list.Add(r.W(1)); }, {0, 1, 2}, {0, 1, 2}},
        // Still on the list when its turn comes: told, in its old place this
        // round and in its new one the next.
        {"removes and adds a later one",
         [](Round& r) {
             r.list.Remove(r.W(1));
             r.list.Add(r.W(1));
         },
         {0, 1, 2},
         {0, 2, 1}},
        {"tells the list again",
         [](Round& r) { r.list.Notify(&TWatcher::Told); },
         {0, 0, 1, 2, 1, 2},
         {0, 1, 2}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r;
        r.W(0)->onTold = [&r, &c] { c.does(r); };
        EXPECT_EQ(r.Tell(), c.first);
        EXPECT_EQ(r.Tell(), c.next);
    }
}

TEST(ObserverList, AFailureEndsTheRoundAndReachesTheCaller) {
    Round r;
    r.W(1)->onTold = [] { throw std::runtime_error("not JSON"); };
    EXPECT_THROW(r.list.Notify(&TWatcher::Told), std::runtime_error);
    EXPECT_EQ(r.told, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.Tell(), (std::vector<int>{0, 1, 2})) << "the list is as it was";
}

TEST(ObserverList, ArgumentsReachEveryObserverUnmoved) {
    Round r;
    std::vector<std::string> seen;
    auto text = std::string(64, 'x');  // beyond any small-string buffer
    r.list.Notify([&](TWatcher&, std::string s) { seen.push_back(std::move(s)); }, std::move(text));
    EXPECT_EQ(seen, std::vector<std::string>(3, std::string(64, 'x')));
}

TEST(ObserverList, ASubjectGoingAwayDetachesEachOnce) {
    Round r;
    // Watcher 0 drops watcher 1 and brings watcher 3 while it is told.
    r.W(0)->onTold = [&r] {
        r.list.Remove(r.W(1));
        r.list.Add(r.W(3));
    };
    r.list.DetachEach(&TWatcher::Told);
    EXPECT_EQ(r.told, (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(r.list.IsEmpty());
}

// A subject and its observer, bound by pointer as the data source and the
// response adapter are.
struct TSubject {
    TObserverList<TWatcher> watchers;
};

TEST(ObserverList, RebindMovesAnObserverBetweenSubjects) {
    Round r;
    TSubject a;
    TSubject b;
    TSubject* bound = nullptr;
    TWatcher* w = r.W(3);

    EXPECT_TRUE(RebindObserver(w, bound, &a, &TSubject::watchers));
    EXPECT_EQ(bound, &a);
    EXPECT_TRUE(a.watchers.Contains(w));
    EXPECT_FALSE(RebindObserver(w, bound, &a, &TSubject::watchers)) << "bound already";
    EXPECT_EQ(a.watchers.Count(), 1);

    EXPECT_TRUE(RebindObserver(w, bound, &b, &TSubject::watchers));
    EXPECT_EQ(bound, &b);
    EXPECT_FALSE(a.watchers.Contains(w));
    EXPECT_TRUE(b.watchers.Contains(w));

    EXPECT_TRUE(RebindObserver(w, bound, nullptr, &TSubject::watchers));
    EXPECT_EQ(bound, nullptr);
    EXPECT_TRUE(b.watchers.IsEmpty());
    EXPECT_FALSE(RebindObserver(w, bound, nullptr, &TSubject::watchers));
}

}  // namespace
