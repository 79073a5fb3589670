// Interfaces of this subsystem that lower subsystems call.
// placeholder until scoring is built
