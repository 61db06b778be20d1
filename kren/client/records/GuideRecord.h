#pragma once

// How often a guide (or a group of guides) was shown. The settings store
// keeps these in maps keyed by id and replaces a record when its count goes
// up, so a record a reader holds never changes under it.

namespace kren::client {

struct GuideRecord {
    int id = 0; // guide id, the record's key in its map
    int count = 0; // times shown
};

struct GuideGroupRecord {
    int id = 0; // guide group id
    int count = 0; // times shown
};

} // namespace kren::client
