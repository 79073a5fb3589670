// Interfaces of this subsystem that lower subsystems call.
// placeholder until reaction is built
