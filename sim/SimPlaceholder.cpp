// Placeholder until the virtual reader lands.
