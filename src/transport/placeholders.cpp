// Interfaces of this subsystem that lower subsystems call.
// placeholder until transport is built
