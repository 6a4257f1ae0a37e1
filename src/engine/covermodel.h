#pragma once

// The records of the dated cover layer: who is absent on which date, and what becomes of each
// lesson an absence touches. The layer lies over the master timetable and never changes it.
// Operations are in cover.h; this header needs nothing of the data set, so that the data set can
// hold the store.
//
// Records name codes by CodeId; every operation that renumbers codes renumbers the layer with the
// other stores (codetable.cpp), and a record whose code went is removed with it.

#include <cstdint>
#include <string>
#include <vector>

namespace quivra {

// What becomes of a lesson whose resource is absent. The numbers are stored in files.
enum class CoverOutcome : std::uint8_t {
    Covered = 1,   // `by` takes the lesson
    Merged = 2,    // the lesson joins the parallel event `by`
    Study = 3,     // supervised study, nobody named
    Cancelled = 4, // the lesson does not take place
};

// A resource absent on one date: the whole day, or bells firstBell..lastBell.
struct Absence
{
    std::uint16_t code = 0;
    std::int32_t date = 0;      // date serial from 30 Dec 1899
    std::uint8_t firstBell = 0; // 0: the whole day
    std::uint8_t lastBell = 0;
    std::uint8_t reason = 0; // a booking kind (0: none given)
    std::string note;

    bool wholeDay() const { return firstBell == 0; }
    friend bool operator==(const Absence &, const Absence &) = default;
};

// The outcome of one affected lesson: the block of `event` at bells firstBell..lastBell of the
// date, missed by the absent resource `absent`.
struct CoverAssignment
{
    std::int32_t date = 0;
    std::uint16_t event = 0;
    std::uint16_t absent = 0;
    std::uint8_t firstBell = 0;
    std::uint8_t lastBell = 0;
    CoverOutcome outcome = CoverOutcome::Covered;
    std::uint16_t by = 0; // the covering resource, the event merged with, or 0

    friend bool operator==(const CoverAssignment &, const CoverAssignment &) = default;
};

struct CoverStore
{
    std::vector<Absence> absences;
    std::vector<CoverAssignment> assignments;

    bool empty() const { return absences.empty() && assignments.empty(); }
    friend bool operator==(const CoverStore &, const CoverStore &) = default;
};

} // namespace quivra
