// Placeholder so the launcher library exists before its entry point is written.
