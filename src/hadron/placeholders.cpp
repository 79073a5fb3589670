// Interfaces of this subsystem that lower subsystems call.
// placeholder until hadron is built
