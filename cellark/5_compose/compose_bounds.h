#pragma once
// Every limit of the composer and the worksheet model in one place: what
// each bounds and why.

// Filler rows planned for one header area beyond its own at most.
constexpr int kMaxPlannedRows = 1000;
