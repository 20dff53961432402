// A list of listeners that raisers walk: each listener at most once, the raiser itself skipped.
// Every listener interface of the program is kept in such a list (the engine's are in
// engine/control/facade/EngineListeners.h); Qt objects talking to Qt objects use signals instead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

// A vector of non-owning pointers: add appends unless present, remove erases the first
// occurrence, dispatch walks first to last. A listener must not add or remove listeners of the
// same list from inside a dispatch; a raiser whose listeners may do so walks a copy of the list.
template <class Listener>
class ListenerList {
public:
    void add(Listener* listener)
    {
        if (listener && std::find(m_items.begin(), m_items.end(), listener) == m_items.end())
            m_items.push_back(listener);
    }
    void remove(Listener* listener)
    {
        const auto it = std::find(m_items.begin(), m_items.end(), listener);
        if (it != m_items.end())
            m_items.erase(it);
    }
    bool contains(const Listener* listener) const
    {
        return std::find(m_items.begin(), m_items.end(), listener) != m_items.end();
    }
    void clear() { m_items.clear(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    Listener* operator[](std::size_t index) const { return m_items[index]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Calls f(listener) on every listener except originator. Objects are compared by their
    // complete object, so a raiser whose listener base is not its first base is still skipped.
    template <class F, class Originator = void>
    void dispatch(F&& f, const Originator* originator = nullptr) const
    {
        const void* self = completeObject(originator);
        for (Listener* l : m_items)
            if (!self || completeObject(l) != self)
                f(l);
    }

private:
    template <class T>
    static const void* completeObject(const T* object)
    {
        if constexpr (std::is_polymorphic_v<T>)
            return object ? dynamic_cast<const void*>(object) : nullptr;
        else
            return object;
    }

    std::vector<Listener*> m_items;
};
