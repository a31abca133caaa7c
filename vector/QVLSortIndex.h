#pragma once

/**
    The index sort behind every kernel set's vSortIndex (any thread): indices
    0 … n−1 ordered by values[index], ascending or descending. NaN ranks after
    every number in both directions; NaN-free values sort exactly as with the
    plain < or >. Compiled once with the reference flags, so that no kernel set
    carries a sort of its own.
*/
void vQVL_sortIndex(float const* values, int* indices, unsigned int n, bool ascending);
void vQVL_sortIndex(double const* values, int* indices, unsigned int n, bool ascending);
