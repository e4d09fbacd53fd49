/*
 * Turns a tree of menus and a list of messages into the bytes of the menu section.
 * BuildMenuRecords lays the tree out as records linked by index and fills the text pool; the
 * caller supplies the messages in the same MenuSectionContents. EncodeMenuSection checks all of
 * it, then appends the counts, the compressed records and pool, the message index, the resident
 * texts and the string pool. Its checks all come before the first write, so a refusal leaves the
 * output as it was.
 */
#include "ui/resource_block.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "files/compressed_stream.h"
#include "ui/message_table.h"

namespace ui {
namespace {

// Low byte first. Higher bits are dropped, so the value must already fit in 16 bits.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The text pool under construction: each text once, an empty text at offset 0.
class TextPool {
  public:
    explicit TextPool(std::vector<uint8_t>& bytes) : bytes_(bytes) {
        // Discards whatever the caller's vector held. Offset 0 is reserved for the empty text, so
        // an item without a description gets description 0.
        bytes_.assign(1, 0);
        offsets_[""] = 0;
    }
    uint32_t Add(const std::string& text) {
        // The size before appending is the new text's offset: after the initial NUL, "/" lands at
        // 1 and takes two bytes, so the next new text lands at 3. A repeated text returns its
        // first offset.
        auto [it, added] = offsets_.try_emplace(text, static_cast<uint32_t>(bytes_.size()));
        if (added) {
            bytes_.insert(bytes_.end(), text.begin(), text.end());
            bytes_.push_back(0);
        }
        return it->second;
    }

  private:
    std::vector<uint8_t>& bytes_;
    std::map<std::string, uint32_t> offsets_;
};

struct PendingRing {
    // Points into the caller's tree, which must stay unchanged while rings are queued.
    const std::vector<MenuTreeItem>* items;
    uint32_t parent;  // the node whose first child the ring is
    bool named_top;   // the top level of a named menu other than "/"
};

// Ring positions and links of `count` nodes laid out from `first`.
void LinkRing(std::vector<MenuNode>& nodes, uint32_t first, uint32_t count, bool named_top) {
    for (uint32_t i = 0; i < count; ++i) {
        MenuNode& n = nodes[first + i];
        n.ring = i == 0           ? (named_top ? kRingFirstOfNamed : kRingFirst)
                 : i + 1 == count ? kRingLast
                                  : kRingInner;
        // Three nodes from 5 get next links 6, 7, 5 and previous links 7, 5, 6. Adding `count`
        // before subtracting 1 keeps the unsigned sum from wrapping at i = 0, and a single node
        // links to itself.
        n.next = static_cast<uint16_t>(first + (i + 1) % count);
        n.previous = static_cast<uint16_t>(first + (i + count - 1) % count);
    }
}

// Checks for an embedded NUL, not for length: the pools and slots end a text at its first NUL, so
// the rest would be lost.
bool TextFits(const std::string& text) {
    return text.find('\0') == std::string::npos;
}

// A message text as its 80-byte slot holds it: at most 79 characters.
std::string_view Slot(const std::string& text) {
    return std::string_view(text).substr(0, kMessageSlotBytes - 1);
}

}  // namespace

SectionBuild BuildMenuRecords(std::span<const MenuTreeMenu> menus, MenuSectionContents& out) {
    if (menus.empty() || menus[0].name != "/") return SectionBuild::kNoMainMenu;
    // Nodes and text pool are rebuilt from nothing, while the messages stay as they are. A later
    // failure leaves them partly built.
    out.nodes.clear();
    TextPool pool(out.text_pool);
    const uint32_t roots = static_cast<uint32_t>(menus.size());
    out.nodes.resize(roots);
    // First in, first out gives the level-by-level order. With 2 roots whose menus hold 2 and 3
    // items, the roots are nodes 0-1, the items 2-3 and 4-6, and the first submenu starts at 7.
    std::deque<PendingRing> rings;
    for (uint32_t i = 0; i < roots; ++i) {
        MenuNode& root = out.nodes[i];
        root = MenuNode{};
        root.type = kNamedMenuRoot;
        if (!TextFits(menus[i].name)) return SectionBuild::kBadMessage;
        root.text = static_cast<uint16_t>(pool.Add(menus[i].name));
        // A menu without items keeps first_child 0, which can mean "none" because node 0 is always
        // a root.
        if (!menus[i].items.empty()) rings.push_back({&menus[i].items, i, i != 0});
    }
    LinkRing(out.nodes, 0, roots, false);
    while (!rings.empty()) {
        const PendingRing ring = rings.front();
        rings.pop_front();
        const uint32_t first = static_cast<uint32_t>(out.nodes.size());
        const uint32_t count = static_cast<uint32_t>(ring.items->size());
        // Tested before any index of this ring is narrowed to 16 bits.
        if (first + count > UINT16_MAX) return SectionBuild::kTooLarge;
        // The parent is reached by index because growing the vector can move the nodes.
        out.nodes[ring.parent].first_child = static_cast<uint16_t>(first);
        for (const MenuTreeItem& item : *ring.items) {
            if (!TextFits(item.text) || !TextFits(item.description))
                return SectionBuild::kBadMessage;
            MenuNode n{};
            n.type = item.type;
            n.access = item.access;
            n.command = item.command;
            // Only a macro item's row is stored; the loader numbers submenus and command items
            // itself.
            n.sequence = item.type == kMacroItem ? item.macro_row : 0;
            n.box_column = item.box[0];
            n.box_row = item.box[1];
            n.box_width = item.box[2];
            n.box_height = item.box[3];
            n.text = static_cast<uint16_t>(pool.Add(item.text));
            n.description = static_cast<uint16_t>(pool.Add(item.description));
            // The offsets above were narrowed before this test, but a node with a wrapped one is
            // never stored.
            if (out.text_pool.size() > UINT16_MAX) return SectionBuild::kTooLarge;
            out.nodes.push_back(n);
        }
        LinkRing(out.nodes, first, count, ring.named_top);
        // Child rings are queued only after their whole parent ring is laid out, which keeps each
        // ring contiguous and makes first + i the parent's index.
        for (uint32_t i = 0; i < count; ++i)
            if (!(*ring.items)[i].children.empty())
                rings.push_back({&(*ring.items)[i].children, first + i, false});
    }
    if (MenuHeapBytesFor(static_cast<uint32_t>(out.nodes.size()),
                         static_cast<uint32_t>(out.text_pool.size())) > kMenuHeapLimit)
        return SectionBuild::kTooLarge;
    return SectionBuild::kOk;
}

SectionBuild EncodeMenuSection(const MenuSectionContents& c, std::vector<uint8_t>& out) {
    const uint32_t n = static_cast<uint32_t>(c.nodes.size());
    const uint32_t t = static_cast<uint32_t>(c.text_pool.size());
    if (MenuHeapBytesFor(n, t) > kMenuHeapLimit) return SectionBuild::kTooLarge;
    // A first_child of 0 means no children, but next and previous must always name a node, since
    // every ring is closed.
    for (const MenuNode& node : c.nodes)
        if ((node.first_child != 0 && node.first_child >= n) || node.next >= n ||
            node.previous >= n || node.text >= t || node.description >= t)
            return SectionBuild::kBadNode;

    // Index order: resident ascending, then pooled with number 0 first, then ascending.
    std::vector<const MessageRecord*> resident, pooled;
    // One flag per number, shared by resident and pooled messages, so a number can't appear in
    // both. Number 0 may repeat.
    std::vector<bool> seen(32768, false);
    for (const MessageRecord& m : c.messages) {
        if (m.number < 0 || m.number > 32767 || !TextFits(m.text)) return SectionBuild::kBadMessage;
        if (m.number != 0) {
            if (seen[m.number]) return SectionBuild::kBadMessage;
            seen[m.number] = true;
        }
        (m.resident ? resident : pooled).push_back(&m);
    }
    const auto by_number = [](const MessageRecord* a, const MessageRecord* b) {
        return a->number < b->number;
    };
    // Only number 0 can occur twice, and the stable sort keeps such entries in the order given.
    std::stable_sort(resident.begin(), resident.end(), by_number);
    std::stable_sort(pooled.begin(), pooled.end(), by_number);
    if (resident.size() > static_cast<size_t>(kMaxResidentMessages) ||
        resident.size() + pooled.size() > UINT16_MAX)
        return SectionBuild::kBadMessage;

    // The pool: the pooled texts in index order, then the two fillers unless the texts end
    // with them already.
    std::vector<uint8_t> pool;
    std::vector<uint32_t> pool_offsets;
    for (const MessageRecord* m : pooled) {
        // Only where a text starts must fit in 16 bits: one starting at 65535 is accepted, and its
        // end may lie beyond.
        if (pool.size() > UINT16_MAX) return SectionBuild::kTooLarge;
        pool_offsets.push_back(static_cast<uint32_t>(pool.size()));
        const std::string_view text = Slot(m->text);
        pool.insert(pool.end(), text.begin(), text.end());
        pool.push_back(0);
    }
    // FetchMessage reads a full 80 bytes and treats less as an empty text, so the last real texts
    // need bytes after them.
    const bool ends_with_fillers = pooled.size() >= 2 &&
                                   pooled[pooled.size() - 1]->text == kFillerMessage &&
                                   pooled[pooled.size() - 2]->text == kFillerMessage;
    if (!ends_with_fillers)
        for (int i = 0; i < 2; ++i)
            pool.insert(pool.end(), kFillerMessage, kFillerMessage + sizeof kFillerMessage);

    const uint32_t r = static_cast<uint32_t>(resident.size());
    const uint32_t p = static_cast<uint32_t>(pooled.size());
    Put16(out, n);
    Put16(out, t);
    Put16(out, r);
    Put16(out, p);

    // The extra record stays zero and isn't included in the count N written above.
    std::vector<uint8_t> records((n + 1) * sizeof(MenuNode), 0);
    if (n > 0) std::memcpy(records.data(), c.nodes.data(), n * sizeof(MenuNode));
    // The encoder writes into `out` too, so the plain index below may follow only after
    // FinishEncoding has padded the stream.
    files::StreamWriter writer;
    files::StartEncoding(writer, out);
    (void)files::WriteStream(writer, records.data(), static_cast<uint32_t>(records.size()));
    if (t > 0) (void)files::WriteStream(writer, c.text_pool.data(), t);
    (void)files::FinishEncoding(writer, files::StreamEnd::kPadded);

    // Entry i names slot i, so the texts below must be written in this same order; the third one
    // gets offset 160.
    for (uint32_t i = 0; i < r; ++i) {
        Put16(out, static_cast<uint16_t>(resident[i]->number));
        Put16(out, static_cast<uint16_t>(kResidentSlot));
        Put16(out, i * kMessageSlotBytes);
    }
    for (uint32_t i = 0; i < p; ++i) {
        Put16(out, static_cast<uint16_t>(pooled[i]->number));
        Put16(out, static_cast<uint16_t>(kNotInMemory));
        Put16(out, pool_offsets[i]);
    }
    for (const MessageRecord* m : resident) {
        const size_t at = out.size();
        // The added bytes are zero, which terminates and pads the text. The position is kept as an
        // offset because resizing can move the buffer.
        out.resize(at + kMessageSlotBytes, 0);
        const std::string_view text = Slot(m->text);
        std::memcpy(out.data() + at, text.data(), text.size());
    }
    // The pool must directly follow the resident texts, since LoadMessageTable takes the position
    // after them as its start.
    out.insert(out.end(), pool.begin(), pool.end());
    return SectionBuild::kOk;
}

}  // namespace ui
