// Tracers of a step segment through the keyword scorer's meshes, cylinders and planes.
#pragma once

#include <cstdint>

#include "geometry/score_records.hpp"
#include "run/vector_math.hpp"

namespace kv {

// Sizes the lists of geo's tracer record (which the scorer allocated) for its grid.
int32_t _msh_tracer_setup(const score_geometry& geo);
// Frees a tracer record and its lists.
int32_t _msh_tracer_free(mesh_tracer* tracer);

// 1 when the segment from the step's start to its end meets the grid; pieces in geo's tracer.
// The geometry is read only; the tracer it points to is written.
int32_t kv_jacobs_msh(const score_geometry& geo, const score_step& step);
int32_t kv_siddon_msh(const score_geometry& geo, const score_step& step);
int32_t kv_jacobs_cyl(const score_geometry& geo, const score_step& step);

// True when the step's ends lie strictly on opposite sides of a plane geometry.
bool _plane_crossed(const score_geometry& geo, const score_step& step);
// Where the step's line meets the plane, and the step's unit direction.
int32_t _plane_intersection_dir(const score_geometry& geo, const score_step& step, kv_vect3& point,
                                kv_vect3& dir);
int32_t _plane_intersection(const score_geometry& geo, const score_step& step, kv_vect3& point);

}  // namespace kv
