// Listener lists for widget events (a button's click, a toggle's or a text field's change).
// Listeners may add or remove listeners, or destroy the widget, while the event runs.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener fn) {
        const int id = nextId_++;
        listeners_->push_back({id, std::make_shared<Listener>(std::move(fn))});
        return id;
    }
    bool RemoveListener(int id) {
        auto& l = *listeners_;
        for (auto it = l.begin(); it != l.end(); ++it) {
            if (it->id != id) continue;
            l.erase(it);
            return true;
        }
        return false;
    }
    void RemoveAllListeners() { listeners_->clear(); }
    size_t ListenerCount() const { return listeners_->size(); }

    // Calls the listeners present when it starts, in the order they were added, skipping
    // any that a listener removed meanwhile.
    void Invoke(Args... args) const {
        auto keep = listeners_; // the owner may be destroyed by a listener
        std::vector<Entry> snapshot = *keep;
        for (const Entry& e : snapshot) {
            bool present = false;
            for (const Entry& now : *keep)
                if (now.id == e.id) present = true;
            if (present && *e.fn) (*e.fn)(args...);
        }
    }

    Event() = default;
    // A copied widget (Instantiate of a row template) starts with no listeners: the ones
    // of the original were added by code for the original and may point at it.
    Event(const Event&) {}
    Event& operator=(const Event&) {
        listeners_ = std::make_shared<std::vector<Entry>>();
        return *this;
    }

private:
    struct Entry {
        int id;
        std::shared_ptr<Listener> fn;
    };
    std::shared_ptr<std::vector<Entry>> listeners_ = std::make_shared<std::vector<Entry>>();
    int nextId_ = 1;
};

} // namespace engine
