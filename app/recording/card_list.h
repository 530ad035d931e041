#pragma once
// The camera-side recording list: which names of the card's list file are
// listed, and the entries built from that file (read record by record
// through lumoc) for the browser's list.
//
// The list file holds 64-byte records back to back (see lumoc.h); the
// camera's count is only an upper bound: reading stops at the first record
// the file does not hold whole.

#include "app/recording/playback_state.h"
#include "app/recording/recorded_list.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace app::recording {

// The list file's name: relative, so that it lies in the current folder
// (the program folder) when the camera control writes it.
QString cardListFileName();

// The recording name of a list record: its Name up to the first NUL (all 27
// bytes when there is none), listed only when it is a plain file name (1 to
// 27 bytes, no "/" or "\", not "." or "..") ending in ".rec" with exactly
// that spelling. nullopt for any other record.
std::optional<QString> cardRecordingName(const lumoc::FileListInfo& record);

// How many records a rebuild takes. A new listing takes every record the
// camera counted; the relisting after a deletion takes at most 257 and ends
// after the first record whose count is 0 (an entry for it, when listed, but
// no line).
enum class CardListRule { Listing, AfterDeletion };

struct CardList {
    // Indexed by record: a listed record's entry has its CardName set (and
    // no FileName until it is fetched), an unlisted record's is empty.
    std::vector<RecordingListEntry> entries;
    // The entries that get a line, in display order.
    std::vector<std::size_t> lines;
};

// Reads up to `count` records of `listFile` under `rule`.
CardList readCardList(const QString& listFile, std::int32_t count, CardListRule rule, const ListTextParts& parts);

}  // namespace app::recording
