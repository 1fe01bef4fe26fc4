import type { Family } from '../family.ts';
import { registerMessageEditing } from './editing.ts';
import { registerMessageRules, seedMessageRules } from './rules.ts';
import { registerMessages } from './routes.ts';
import { seedMessages } from './seed.ts';
import { registerSending } from './sending.ts';

export const messages: Family = {
  name: 'messages',
  register: (app, service) => {
    registerMessages(app, service);
    registerMessageEditing(app, service);
    registerSending(app, service);
    registerMessageRules(app, service);
  },
  seed: (db, ctx) => {
    seedMessages(db, ctx);
    seedMessageRules(db, ctx);
  },
};
