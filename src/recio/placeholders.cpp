// Interfaces of this subsystem that lower subsystems call.
// placeholder until recio is built
