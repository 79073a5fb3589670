// Interfaces of this subsystem that lower subsystems call.
// placeholder until media is built
