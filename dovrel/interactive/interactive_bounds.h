#pragma once
// Every limit of the interactive layer in one place: what each bounds and
// why. Past one of them the forms, annotations, outlines and actions keep
// what was read.

#include <cstddef>
#include <cstdint>

// Most numbers one list of an annotation keeps (QuadPoints, InkList,
// Vertices, CL); further numbers are dropped.
constexpr size_t kMaxAnnotListValues = 1000000;

// An annotation's arrays nested deeper than this add nothing to its point list.
constexpr int32_t kMaxPointListDepth = 16;

// Direct /Next dictionaries of an action nested deeper than this are passed
// over (read and described).
constexpr int32_t kMaxDirectNextDepth = 32;
// Most actions one action's /Next tree holds (the action itself included).
constexpr int32_t kMaxActionsPerTree = 4096;

// What all appearances read during one page begin (or the form read at
// file begin) may decode and make; past either, appearances are kept
// without items.
constexpr int64_t kAppearanceDecodedBudget = int64_t{256} << 20;
constexpr int64_t kAppearanceItemBudget = 250000;

// Longest state name (slash included) an appearance-state dictionary may hold.
constexpr size_t kMaxAppearanceStateName = 1024;
