// The mesh renderer's drawing as it was before it was made faster (a division
// per span), for the tests to hold the fast one against.
#pragma once
#include <cstdint>
#include <span>

// Draws through current_matrix into dest and the shared depth buffer.
void reference_draw_mesh(std::span<const int32_t> mesh, uint8_t* dest, const uint8_t* depth_colour_table);
