// TObserverList: the observers of one subject, told by direct calls.
//
// A direct call lets a failure stop the round and travel on to whoever caused
// the change (a reply that is not JSON fails the request that brought it),
// which an exception thrown through a Qt signal-slot call cannot do safely.
// Qt signals stay for news that nothing can fail on.
//
// Observers come and go while they are told: one is called only if it was on
// the list when the round began and still is when its turn comes. So one that
// is removed, or destroyed (it removes itself), meanwhile is never called, and
// one added meanwhile waits for the next round.
#pragma once

#include <QVarLengthArray>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

template <class T>
class TObserverList {
  public:
    // Each observer is on the list once, in the order it came.
    void Add(T* observer) {
        Q_ASSERT(observer);
        if (!Contains(observer)) {
            items_.push_back(observer);
        }
    }
    void Remove(const T* observer) {
        items_.erase(std::remove(items_.begin(), items_.end(), observer), items_.end());
    }
    bool Contains(const T* observer) const {
        return std::find(items_.begin(), items_.end(), observer) != items_.end();
    }
    bool IsEmpty() const { return items_.empty(); }
    int Count() const { return static_cast<int>(items_.size()); }

    // Calls tell(observer, args...) for each observer of the round, first
    // added first; tell is a callable or a member function of T, and args are
    // handed to every call as they are (never moved). A failure ends the
    // round and reaches the caller.
    template <class Tell, class... Args>
    void Notify(Tell&& tell, Args&&... args) {
        // A view rebinds as it is told; the round is copied without a heap
        // allocation for the few observers a subject has.
        const QVarLengthArray<T*, 8> round(items_.begin(), items_.end());
        for (T* observer : round) {
            if (Contains(observer)) {
                std::invoke(tell, *observer, args...);
            }
        }
    }

    // For a subject that is going away: takes the observers off the list one
    // at a time, first added first, and tells each as it goes. One removed
    // meanwhile is not told; one added meanwhile is, and the list ends empty.
    template <class Tell, class... Args>
    void DetachEach(Tell&& tell, Args&&... args) {
        while (!items_.empty()) {
            T* observer = items_.front();
            items_.erase(items_.begin());
            std::invoke(tell, *observer, args...);
        }
    }

  private:
    std::vector<T*> items_;
};

// The member of Subject that holds its list of T observers.
template <class Subject, class T>
using TObserverListMember = TObserverList<T> Subject::*;

// Moves observer from the list (a member of Subject) of the subject it is
// bound to, to the list of next, and records next as bound; either may be
// null. Gives false, touching nothing, when next is bound already.
template <class Subject, class T>
bool RebindObserver(std::type_identity_t<T>* observer, Subject*& bound,
                    std::type_identity_t<Subject>* next, TObserverListMember<Subject, T> list) {
    if (next == bound) {
        return false;
    }
    if (bound) {
        (bound->*list).Remove(observer);
    }
    bound = next;
    if (bound) {
        (bound->*list).Add(observer);
    }
    return true;
}
