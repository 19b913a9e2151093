// Tarjan's strongly connected components, without recursion: a document may nest deeply.
#include "convert/svg/usecycles.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace steptrace::convert::svg {

namespace {

class CycleFinder {
public:
    explicit CycleFinder(const Document& document) : document_(document) {}

    std::unordered_set<const Element*> run() {
        // Every element is a start, those under a use too (their targets may be drawn).
        std::vector<const Element*> all{&document_.root()};
        for (std::size_t i = 0; i < all.size(); ++i)
            all.insert(all.end(), all[i]->children.begin(), all[i]->children.end());
        for (const Element* element : all) {
            if (!visits_.contains(element)) walkFrom(element);
        }
        return std::move(inCycles_);
    }

private:
    struct Visit {
        std::size_t index, low;
        bool onStack = true;
    };
    struct Frame {
        const Element* element;
        std::vector<const Element*> next;  // what it leads to
        std::size_t done = 0;
    };

    std::vector<const Element*> successors(const Element& element) const {
        if (element.name != "use") return {element.children.begin(), element.children.end()};
        const Element* target = document_.referenced(hrefOf(element));
        if (target == nullptr) return {};
        return {target};
    }

    void open(const Element* element, std::vector<Frame>& frames) {
        visits_.emplace(element, Visit{visits_.size(), visits_.size()});
        stack_.push_back(element);
        frames.push_back({element, successors(*element)});
    }

    void walkFrom(const Element* start) {
        std::vector<Frame> frames;
        open(start, frames);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.done < frame.next.size()) {
                const Element* next = frame.next[frame.done++];
                const auto seen = visits_.find(next);
                if (seen == visits_.end()) {
                    open(next, frames);
                } else if (seen->second.onStack) {
                    Visit& visit = visits_.at(frame.element);
                    visit.low = std::min(visit.low, seen->second.index);
                }
                continue;
            }
            const Element* element = frame.element;
            const bool selfLoop =
                std::find(frame.next.begin(), frame.next.end(), element) != frame.next.end();
            frames.pop_back();
            const Visit visit = visits_.at(element);
            if (!frames.empty()) {
                Visit& parent = visits_.at(frames.back().element);
                parent.low = std::min(parent.low, visit.low);
            }
            if (visit.low == visit.index) closeComponent(element, selfLoop);
        }
    }

    // Pops the component whose first element is `root`; its uses are on a cycle when it holds
    // more than one element or `root` leads to itself.
    void closeComponent(const Element* root, bool selfLoop) {
        // The component lies at the top of the stack: looked for from there.
        const auto first = std::find(stack_.rbegin(), stack_.rend(), root).base() - 1;
        const bool cycle = selfLoop || stack_.end() - first > 1;
        for (auto it = first; it != stack_.end(); ++it) {
            visits_.at(*it).onStack = false;
            if (cycle && (*it)->name == "use") inCycles_.insert(*it);
        }
        stack_.erase(first, stack_.end());
    }

    const Document& document_;
    std::unordered_map<const Element*, Visit> visits_;
    std::vector<const Element*> stack_;
    std::unordered_set<const Element*> inCycles_;
};

}  // namespace

std::unordered_set<const Element*> usesInCycles(const Document& document) {
    return CycleFinder(document).run();
}

}  // namespace steptrace::convert::svg
