// SPDX-License-Identifier: ISC
/* queue.cpp: the queue of the lists to be listed, and the cursor that
 * tells the look-ahead of their files ahead of their turn. */
#include "depend.h"

#include "dos.h"

#include <cstdlib>

static qstep *
stepat(queue *q, size_t k)
{
	return &q->q[(q->head + k) % QUEUESTEPS];
}

/* The ring is left as it is: a step is written whole as it is put. */
void
queueopen(queue *q, dos::rduse use, tree *t)
{
	q->head = q->n = q->at = q->hs = q->hk = 0;
	q->use = use;
	q->t = t;
	q->end = 0;
}

int
queueput(queue *q, const qstep *s)
{
	if (q->n == QUEUESTEPS)
		return QUEUE_FULL;
	*stepat(q, q->n++) = *s;
	return 0;
}

/* Reads the walk's next step behind the others: whether there is one. */
static int
readstep(queue *q)
{
	qstep *s;
	int r;

	if (q->t == nullptr || q->end != 0 || q->n == QUEUESTEPS)
		return 0;
	s = stepat(q, q->n);
	*s = {};
	r = treenext(q->t, &s->list, &s->name, &s->in);
	if (r != TREE_LIST && r != TREE_BADDIR) {
		q->end = r == TREE_NOMEM ? QUEUE_NOMEM : QUEUE_END;
		return 0;
	}
	q->n++;
	return 1;
}

int
queuenext(queue *q, qstep **s)
{
	if (q->n == 0 && !readstep(q))
		return q->end != 0 ? q->end : QUEUE_END;
	*s = stepat(q, 0);
	return QUEUE_STEP;
}

/* Names ahead the files from the cursor on, as far as the look-ahead
 * takes them. */
static inline int
hintfrom(queue *q)
{
	const qstep *s;

	for (;;) {
		if (q->hs == q->n && !readstep(q))
			return QUEUE_ALL;
		s = stepat(q, q->hs);
		if (s->list == nullptr || s->list[q->hk] == nullptr) {
			q->hs++;
			q->hk = 0;
			continue;
		}
		if (!dos::willread(s->list[q->hk], q->use, s->in))
			return QUEUE_RESTS;
		q->hk++;
	}
}

int
queuehint(queue *q)
{
	const qstep *s;

	if (q->n > 0 && q->hs == 0 && q->hk <= q->at) {
		/* A list that is empty or handed out holds nothing after. */
		s = stepat(q, 0);
		q->hk = s->list != nullptr && s->list[q->at] == nullptr
		            ? q->at
		            : q->at + 1;
	}
	return hintfrom(q);
}

const char *
queuefile(queue *q)
{
	qstep *s;

	if (q->n == 0)
		return nullptr;
	s = stepat(q, 0);
	if (s->list == nullptr || s->list[q->at] == nullptr)
		return nullptr;
	/* The cursor is never behind the file after this one. */
	if (q->hs == 0 && q->hk <= q->at)
		q->hk = q->at + 1;
	hintfrom(q);
	return s->list[q->at++];
}

void
queuedrop(queue *q)
{
	qstep *s;

	if (q->n == 0)
		return;
	s = stepat(q, 0);
	freelist(s->list);
	free(s->name);
	dos::dirclose(s->in);
	*s = {};
	q->head = (q->head + 1) % QUEUESTEPS;
	q->n--;
	q->at = 0;
	/* The cursor's step moves up, or it begins on the new step 0. */
	if (q->hs > 0)
		q->hs--;
	else
		q->hk = 0;
}
