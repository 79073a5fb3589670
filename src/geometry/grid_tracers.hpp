// Tracers of a step segment through the keyword scorer's meshes, cylinders and planes.
#pragma once

#include <cstdint>

#include "geometry/score_records.hpp"

namespace kv {

int32_t _msh_tracer_setup(score_geometry geo);
int32_t _msh_tracer_free(mesh_tracer* tracer);

// 1 when the segment from the step's start to its end meets the grid; pieces in geo's tracer.
int32_t kv_jacobs_msh(score_geometry geo, score_step step);
int32_t kv_siddon_msh(score_geometry geo, score_step step);
int32_t kv_jacobs_cyl(score_geometry geo, score_step step);

bool _plane_crossed(const score_geometry& geo, const score_step& step);
int32_t _plane_intersection_dir(const score_geometry& geo, const score_step& step,
                                double (&point)[3], double (&dir)[3]);
int32_t _plane_intersection(const score_geometry& geo, const score_step& step, double (&point)[3]);

}  // namespace kv
